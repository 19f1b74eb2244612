#pragma once

namespace tervala {

// An image made by the platform, ready to be shown; what it holds is the backend's own.
class Image {
public:
    virtual ~Image() = default;
};

}  // namespace tervala
