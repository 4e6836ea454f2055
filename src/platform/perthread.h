#pragma once

#include <pthread.h>

namespace lumi {

// One T for each thread that asks for it, freed when that thread ends.
//
// Not a thread_local: a thread_local with a destructor registers it, the
// first time each thread uses it, under the dynamic loader's lock.  At the
// start the synthesizer's library is loaded on a thread of its own, holding
// that lock for the whole load, and the splash's first font, the atlas and
// the palette pictures each waited for it.  A thread key registers its
// destructor once, when it is made, and never takes that lock.
template <class T>
class PerThread {
public:
    PerThread() { pthread_key_create(&key_, [](void* p) { delete static_cast<T*>(p); }); }
    PerThread(const PerThread&) = delete;
    PerThread& operator=(const PerThread&) = delete;

    T& get() {
        if (void* p = pthread_getspecific(key_)) return *static_cast<T*>(p);
        T* made = new T();
        pthread_setspecific(key_, made);
        return *made;
    }

private:
    pthread_key_t key_{};
};

}  // namespace lumi
