#pragma once

namespace tervala {

// What the application object tells the program about its own life.
class ApplicationDelegate {
public:
    virtual ~ApplicationDelegate() = default;

    virtual void applicationDidFinishLaunching() = 0;
    // The user opened the program again while it runs; true lets the platform do its default.
    virtual bool applicationShouldHandleReopen(bool hasVisibleWindows) = 0;
};

}  // namespace tervala
