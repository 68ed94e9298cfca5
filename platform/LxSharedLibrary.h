// A shared library opened by its shared object's name when it is first needed, instead of being
// linked: a start that never needs it does not load it, nor the libraries it brings, nor bind
// their symbols.
//
// The library stays loaded for the rest of the process, so the functions resolved from it stay
// valid.
#pragma once

#include <QString>

class LxSharedLibrary {
public:
    // Opens the library; Complete and Error tell whether that worked.
    explicit LxSharedLibrary(const char* soname);
    LxSharedLibrary(const LxSharedLibrary&) = delete;
    LxSharedLibrary& operator=(const LxSharedLibrary&) = delete;

    // Points `function` at the library's function `name`, or at null when the library has
    // none (or was not opened).
    template <typename Function>
    void Resolve(Function*& function, const char* name)
    {
        function = reinterpret_cast<Function*>(Symbol(name));
    }

    // The table of functions that `fill` resolves from the library named `soname` (through
    // Resolve), made the first time it is asked for and kept for the process; null, with
    // `error` (if given) saying why, when the library or one of the functions is missing.
    template <typename Table, typename Fill>
    static const Table* Functions(const char* soname, Fill fill, QString* error)
    {
        static LxSharedLibrary library(soname);
        static const Table* const table = [&]() -> const Table* {
            static Table functions;
            fill(library, functions);
            return library.Complete() ? &functions : nullptr;
        }();
        if (!table && error)
            *error = library.Error();
        return table;
    }

    // Whether the library was opened and had every function asked for so far.
    bool Complete() const { return m_handle && m_error.isEmpty(); }
    // Why it is not complete, for a message: the library's name and what the loader said.
    const QString& Error() const { return m_error; }

private:
    void* Symbol(const char* name);

    void* m_handle = nullptr;
    QString m_error;
};
