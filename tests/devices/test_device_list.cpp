// The window's clients (one per instrument kind and port) and what it tells the user when a
// request fails.
#include <gtest/gtest.h>

#include <cerrno>

#include "core/common/errors.h"
#include "devices/device_errors.h"
#include "devices/device_list.h"
#include "devices/kvr_client.h"
#include "devices/uvk_client.h"

namespace velinta {
namespace {

TEST(DeviceList, OneClientPerKindAndPortReusedForLaterRequests) {
    TDeviceList devices;
    TKVRClient &kvr = devices.GetKVRClient("/dev/ttyUSB0");
    EXPECT_EQ(kvr.Tag, "/dev/ttyUSB0");
    EXPECT_EQ(&devices.GetKVRClient("/dev/ttyUSB0"), &kvr);
    EXPECT_EQ(devices.GetCount(), 1);

    // The other kind on the same port, and the same kind on another port, are clients of their own.
    TUVKClient &uvk = devices.GetUVKClient("/dev/ttyUSB0");
    EXPECT_EQ(uvk.Tag, "/dev/ttyUSB0");
    EXPECT_NE(&devices.GetKVRClient("/dev/ttyUSB1"), &kvr);
    EXPECT_EQ(devices.GetCount(), 3);
    EXPECT_EQ(&devices.GetUVKClient("/dev/ttyUSB0"), &uvk);
    EXPECT_EQ(devices.GetCount(), 3);
    // A download asks by kind and gets the same clients.
    EXPECT_EQ(&devices.GetClient(TDownloadKind::KVR, "/dev/ttyUSB0"), &kvr);
    EXPECT_EQ(&devices.GetClient(TDownloadKind::UVK, "/dev/ttyUSB0"), &uvk);
    EXPECT_EQ(devices.GetCount(), 3);

    devices.Clear();
    EXPECT_EQ(devices.GetCount(), 0);
}

TEST(RequestErrorNotice, TableTextsWithThePermissionHintAndTheOwnMessageOtherwise) {
    struct Case {
        const char *name;
        std::exception_ptr error;
        std::string notice;
    };
    const std::string permission = std::string(kPortErrorText) + "\n" + kPortPermissionHint;
    const Case cases[] = {
        {"busy", std::make_exception_ptr(EComPortError("Error opening port p", kPortErrorBusy)), kPortBusyText},
        {"missing", std::make_exception_ptr(EComPortError("Error opening port p", kPortErrorMissing)),
         kPortMissingText},
        {"permission", std::make_exception_ptr(EComPortError("Error opening port p", EACCES)), permission},
        {"write", std::make_exception_ptr(EComPortError("Error writing port p", 0)), kPortErrorText},
        {"timeout", std::make_exception_ptr(ETimeoutException()), kTimeoutText},
        {"connection lost", std::make_exception_ptr(EConnectionLost("Error reading port p: Input/output error")),
         "Связь с прибором потеряна."},
        {"cancel", std::make_exception_ptr(ECancelException()), ""},
        {"instrument", std::make_exception_ptr(Exception("CRC")), "CRC"},
    };
    for (const Case &c : cases) {
        try {
            std::rethrow_exception(c.error);
        } catch (const std::exception &e) {
            EXPECT_EQ(RequestErrorNotice(e), c.notice) << c.name;
        }
    }
}

}  // namespace
}  // namespace velinta
