/*
 * Tests the intrusive reference count and the SharedPtr built on it. Test objects add to a counter
 * owned by the test when they are destroyed, which makes the moment and number of destructions
 * visible. Some tests call add_ref and release by hand, others leave that to SharedPtr and check
 * the count between steps.
 */
#include "base/shared/shared_ptr.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace shared_object_test {
namespace {

// Adds one method to the counted interface, so the tests can use objects through a base pointer as
// well as by concrete type.
class ICounted : public kqwf::ISharedObject {
public:
    virtual int value() const = 0;
};

// Counts its destructions in a counter the test owns.
class Counted : public kqwf::SharedObjectT<ICounted> {
public:
    explicit Counted(int* destroyed) : m_destroyed(destroyed) {}
    ~Counted() override { ++*m_destroyed; }
    int value() const override { return 42; }

private:
    // Not owned; the int must outlive the object, because the destructor writes through it.
    int* m_destroyed;
};

// The result has count 0 and no owner yet. The caller must take a reference, by add_ref or by a
// SharedPtr, before anything releases it.
Counted* create_counted(int* destroyed)
{
    return new Counted(destroyed);
}

// The counting part sits after another base.
struct Payload {
    virtual ~Payload() = default;
    int bytes = 7;
};
// Because Payload comes first, the ICounted part does not start at the object's own address.
// release deletes through ICounted*, and the virtual destructor finds the whole object from there.
class Mixed : public Payload, public kqwf::SharedObjectT<ICounted> {
public:
    explicit Mixed(int* destroyed) : m_destroyed(destroyed) {}
    ~Mixed() override { ++*m_destroyed; }
    // Reads a field of the other base, so a wrongly adjusted this pointer would show up in the
    // value.
    int value() const override { return bytes; }

private:
    int* m_destroyed;
};

TEST(SharedObjectTest, factoryObjectStartsAtZeroAndLastReleaseDestroys)
{
    int destroyed = 0;
    Counted* object = create_counted(&destroyed);
    EXPECT_EQ(object->use_count(), 0);
    object->add_ref();
    EXPECT_EQ(object->use_count(), 1);
    EXPECT_EQ(object->ref_count(), 1);
    object->release();
    EXPECT_EQ(destroyed, 1);
}

TEST(SharedObjectTest, onlyTheLastOfSeveralReleasesDestroys)
{
    int destroyed = 0;
    Counted* object = create_counted(&destroyed);
    object->add_ref();
    object->add_ref();
    object->release();
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(object->use_count(), 1);
    object->release();
    EXPECT_EQ(destroyed, 1);
}

TEST(SharedObjectTest, concurrentReferencesDestroyExactlyOnce)
{
    int destroyed = 0;
    Counted* object = create_counted(&destroyed);
    object->add_ref(); // held by the test until the workers are done
    std::vector<std::thread> workers;
    // Each pass takes two references and gives two back, and the test's own reference keeps the
    // count at 1 or more. No worker can therefore trigger the destruction, and a lost update would
    // leave the final count different from 1.
    for (int t = 0; t < 4; ++t) {
        workers.emplace_back([object] {
            for (int i = 0; i < 20000; ++i) {
                object->add_ref();
                object->add_ref();
                object->release();
                object->release();
            }
        });
    }
    for (auto& worker : workers) {
        worker.join();
    }
    EXPECT_EQ(object->use_count(), 1);
    EXPECT_EQ(destroyed, 0);
    object->release();
    EXPECT_EQ(destroyed, 1);
}

TEST(SharedObjectTest, releaseWithoutReferenceEndsTheProcess)
{
    // This style runs the death test in a freshly started process instead of a plain fork, which
    // suits a program that also uses threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The count is 0 when release runs, so it aborts. The statement executes in the child process,
    // and the test program goes on.
    EXPECT_DEATH(
        {
            int destroyed = 0;
            create_counted(&destroyed)->release();
        },
        "");
}

TEST(SharedObjectTest, countingPartMayFollowOtherBases)
{
    int destroyed = 0;
    kqwf::SharedPtr<ICounted> handle(new Mixed(&destroyed));
    EXPECT_EQ(handle->value(), 7);
    EXPECT_EQ(handle->use_count(), 1);
    // Assigning null drops the only reference, which destroys the object at this point and not at
    // the end of the scope.
    handle = nullptr;
    EXPECT_EQ(destroyed, 1);
}

TEST(SharedObjectTest, sharedPtrCopyRaisesCountAndBothCopiesRelease)
{
    int destroyed = 0;
    {
        kqwf::SharedPtr<Counted> first(create_counted(&destroyed));
        EXPECT_EQ(first->use_count(), 1);
        {
            // The copy takes its own reference, and the inner scope's end returns it, bringing the
            // count from 2 back to 1 without a destruction.
            kqwf::SharedPtr<Counted> second(first);
            EXPECT_EQ(first->use_count(), 2);
            EXPECT_EQ(second.get(), first.get());
            EXPECT_EQ((*second).value(), 42);
        }
        EXPECT_EQ(first->use_count(), 1);
        EXPECT_EQ(destroyed, 0);
    }
    EXPECT_EQ(destroyed, 1);
}

TEST(SharedObjectTest, sharedPtrToDerivedConvertsToInterface)
{
    int destroyed = 0;
    kqwf::SharedPtr<Counted> concrete(create_counted(&destroyed));
    // The converting constructor stores the pointer as ICounted* and adds a reference, so both
    // handles own the same count and can be cleared in either order.
    kqwf::SharedPtr<ICounted> base(concrete);
    EXPECT_EQ(base->use_count(), 2);
    concrete = nullptr;
    EXPECT_EQ(destroyed, 0);
    base = nullptr;
    EXPECT_EQ(destroyed, 1);
}

// Copying, assigning and destroying a null handle must not call add_ref or release, as there is no
// object to count on.
TEST(SharedObjectTest, nullSharedPtrCopiesAndDiesQuietly)
{
    kqwf::SharedPtr<Counted> empty;
    kqwf::SharedPtr<Counted> copy(empty);
    kqwf::SharedPtr<Counted> assigned;
    assigned = copy;
    EXPECT_FALSE(copy);
    EXPECT_EQ(assigned.get(), nullptr);
}

TEST(SharedObjectTest, assigningTheHeldObjectKeepsTheCount)
{
    int destroyed = 0;
    kqwf::SharedPtr<Counted> first(create_counted(&destroyed));
    kqwf::SharedPtr<Counted> second(first);
    // Both handles already hold this object, so assignment returns early and the count stays at 2.
    // The raw pointer assignment below takes the same path.
    first = second;
    EXPECT_EQ(first->use_count(), 2);
    first = first.get();
    EXPECT_EQ(first->use_count(), 2);
}

TEST(SharedObjectTest, assigningAnotherObjectReleasesTheOldOne)
{
    int destroyedA = 0;
    int destroyedB = 0;
    kqwf::SharedPtr<Counted> handle(create_counted(&destroyedA));
    kqwf::SharedPtr<Counted> other(create_counted(&destroyedB));
    // The new object goes from 1 to 2 references before the old one drops from 1 to 0 and is
    // destroyed.
    handle = other;
    EXPECT_EQ(destroyedA, 1);
    EXPECT_EQ(destroyedB, 0);
    EXPECT_EQ(other->use_count(), 2);
}

} // namespace
} // namespace shared_object_test
