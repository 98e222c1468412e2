#pragma once

#include "base/shared/shared_object.h"

namespace kqwf {

// Holds one reference on a shared object (or null).
template <class T> class SharedPtr {
public:
    SharedPtr() = default;
    SharedPtr(T* object) : m_object(object) { take(); }
    SharedPtr(const SharedPtr& other) : m_object(other.m_object) { take(); }
    template <class U> SharedPtr(const SharedPtr<U>& other) : m_object(other.get()) { take(); }
    ~SharedPtr() { drop(); }

    SharedPtr& operator=(const SharedPtr& other) { return assign(other.m_object); }
    SharedPtr& operator=(T* object) { return assign(object); }

    T* get() const { return m_object; }
    T* operator->() const { return m_object; }
    T& operator*() const { return *m_object; }
    explicit operator bool() const { return m_object != nullptr; }

private:
    SharedPtr& assign(T* object)
    {
        if (object == m_object) {
            return *this;
        }
        // Reference the new object first: it may be kept alive only by the old one.
        if (object) {
            object->add_ref();
        }
        drop();
        m_object = object;
        return *this;
    }
    void take()
    {
        if (m_object) {
            m_object->add_ref();
        }
    }
    void drop()
    {
        if (m_object) {
            m_object->release();
        }
    }

    T* m_object = nullptr;
};

} // namespace kqwf
