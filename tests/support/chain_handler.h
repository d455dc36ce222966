#pragma once

#include "devices/device_client.h"

namespace velinta::test {

// A response handler that starts the next request from its first final report.
template <class Client>
struct TChain {
    Client *client = nullptr;
    TChain *next = nullptr;
    int finals = 0;
};

template <class Client>
TResponseHandler ChainHandler(TChain<Client> &c) {
    return [&c](const TResponse &r) {
        if (!r.Done) return;
        if (c.next != nullptr && c.finals == 0) c.client->Request({}, ChainHandler(*c.next));
        ++c.finals;
    };
}

}  // namespace velinta::test
