#pragma once

#include <memory>

class QApplication;

namespace velinta::cli {

// The Qt application of a command that draws with the window's own widgets (render, report): on
// Qt's offscreen platform unless the caller picked a platform of their own, so that no display is
// needed, and with only Qt's errors reaching stderr.
class TOffscreenApp {
public:
    TOffscreenApp();
    ~TOffscreenApp();
    TOffscreenApp(const TOffscreenApp &) = delete;
    TOffscreenApp &operator=(const TOffscreenApp &) = delete;

private:
    std::unique_ptr<QApplication> FApp;
};

}  // namespace velinta::cli
