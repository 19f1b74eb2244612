#pragma once

#include <memory>

namespace tervala {

// What an object gives the callbacks it hands out, so that one called after the object is gone
// does nothing. The object owns it as its last member; watches are cheap to copy. Callbacks
// run on the main loop, where objects are also destroyed, so a watch is checked and used there.
template <class Owner>
class Liveness {
public:
    class Watch {
    public:
        explicit Watch(std::weak_ptr<Owner*> owner) : owner_(std::move(owner)) {}

        // The owner while it lives, else null.
        Owner* get() const {
            const std::shared_ptr<Owner*> owner = owner_.lock();
            return owner ? *owner : nullptr;
        }

    private:
        std::weak_ptr<Owner*> owner_;
    };

    explicit Liveness(Owner& owner) : owner_(std::make_shared<Owner*>(&owner)) {}
    Liveness(const Liveness&) = delete;
    Liveness& operator=(const Liveness&) = delete;

    Watch watch() const { return Watch(owner_); }

private:
    std::shared_ptr<Owner*> owner_;
};

}  // namespace tervala
