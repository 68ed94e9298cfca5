// The process-wide format version of layout object records: 66 for archive layouts, 80 or 81
// while an object list of a newer version is read. Below 80 records carry ANSI strings and no
// link fields; from 80 Unicode strings and link fields; from 81 the record offset too.
// Every archive takes the value it was created with (CArchive::GetFormatVersion).
#pragma once

class LxFormatVersion {
public:
    static constexpr int Archive = 66;
    static constexpr int Unicode = 80;
    static constexpr int RecordOffset = 81;

    static int Get();
    static void Set(int version);

    // Keeps the value of its construction and puts it back when it ends, also when an
    // exception passes.
    class Scope {
    public:
        Scope() : m_saved(Get()) {}
        explicit Scope(int version) : m_saved(Get()) { Set(version); }
        ~Scope() { Set(m_saved); }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        int m_saved;
    };
};
