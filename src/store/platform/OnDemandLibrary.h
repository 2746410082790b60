#pragma once

namespace welmora::store {

// A shared library opened the first time one of its functions is needed
// rather than when the program starts: the loader maps and relocates every
// library the executable names before the first line of main() runs, and
// some of them (libcrypto above all) cost more than the program's first
// window. Unix only: on Windows the program links such libraries as usual.
// The library stays loaded until the process ends.
class OnDemandLibrary {
public:
    // `fileName` is the library's versioned file name, as the executable
    // would name it ("libcrypto.so.3"). Throws DataException when the
    // library cannot be opened.
    explicit OnDemandLibrary(const char* fileName);

    // The function `name`; throws DataException when the library has none.
    template <class F>
    F function(const char* name) const
    {
        return reinterpret_cast<F>(address(name));
    }

    const char* fileName() const { return fileName_; }

private:
    void* address(const char* name) const;

    const char* fileName_;
    void* handle_ = nullptr;
};

}  // namespace welmora::store
