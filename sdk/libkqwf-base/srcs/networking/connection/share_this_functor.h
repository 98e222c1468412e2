#pragma once

#include "base/shared/shared_ptr.h"

#include <functional>
#include <utility>

namespace kqwf {

// A callable that keeps a shared object alive until the callable is gone;
// every queued task and completion of a connection is wrapped in one.
template <class F, class R = void> class ShareThisFunctor {
public:
    ShareThisFunctor(ISharedObject* self, std::function<F> fn) : m_fn(std::move(fn)), m_self(self) {}

    template <class... A> R operator()(A&&... args) const { return m_fn(std::forward<A>(args)...); }

private:
    std::function<F> m_fn;
    SharedPtr<ISharedObject> m_self;
};

} // namespace kqwf
