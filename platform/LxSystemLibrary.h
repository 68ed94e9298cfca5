// A system library reached only when it is first used: starting the program then loads
// neither it nor what it depends on. The library stays loaded for the rest of the run, so
// the functions taken from it stay valid.
#pragma once

#include <QString>
#include <QtGlobal>

class LxSystemLibrary {
public:
    // Loads `soname` through the system's library path.
    explicit LxSystemLibrary(const char* soname);
    LxSystemLibrary(const LxSystemLibrary&) = delete;
    LxSystemLibrary& operator=(const LxSystemLibrary&) = delete;

    bool IsLoaded() const { return m_handle != nullptr; }
    // Why the library or the last function asked for could not be had.
    QString ErrorString() const { return m_error; }

    // Points `function` at the library's `name`; false, leaving it null, when the library
    // is not loaded or lacks it.
    template <typename F>
    bool Bind(F*& function, const char* name)
    {
        function = reinterpret_cast<F*>(Symbol(name));
        return function != nullptr;
    }

    // The functions an `Api` takes from the library `soname`, loaded on the first call; the
    // same for the rest of the run. `Api(LxSystemLibrary&)` binds them and sets `loaded`.
    template <typename Api>
    static const Api& Functions(const char* soname)
    {
        static const Api api = [soname] {
            LxSystemLibrary library(soname);
            Api a(library);
            if (!a.loaded)
                qWarning("%s", qUtf8Printable(library.ErrorString()));
            return a;
        }();
        return api;
    }

private:
    void* Symbol(const char* name);

    void* m_handle = nullptr;
    QString m_error;
};

// Declares `Api`, holding the functions that LIST(F) names with F(name) as members named after
// them, and `accessor()`, which loads `soname` on its first call and answers them; its
// `loaded` says whether the library and every function were found. Called as accessor().name(...).
#define LX_LIBRARY_MEMBER(name) decltype(&::name) name = nullptr;
#define LX_LIBRARY_BIND(name) loaded = library.Bind(name, #name) && loaded;
#define LX_LIBRARY_API(Api, accessor, soname, LIST)                                                   \
    struct Api {                                                                                      \
        LIST(LX_LIBRARY_MEMBER)                                                                       \
        bool loaded = false;                                                                          \
        explicit Api(LxSystemLibrary& library) : loaded(library.IsLoaded()) { LIST(LX_LIBRARY_BIND) } \
    };                                                                                                \
    const Api& accessor()                                                                             \
    {                                                                                                 \
        return LxSystemLibrary::Functions<Api>(soname);                                               \
    }
