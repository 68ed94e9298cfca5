// Bounds on what one layout package may hold when it is read. A package over the object, cell or
// body size bound fails to load with a message that names the bound; over the others, with the
// package's message, as a damaged one does. Each lies far above what
// a real layout reaches, and together they keep the worst small file (a few kilobytes that
// unpack to a huge or pathological XML document) within a few seconds and a few hundred MB.
#pragma once

#include <QString>

#include <cstdint>

namespace PackageLimits {

// Uncompressed size of "label.xml" and of "prop.xml". The program writes each table cell's text
// whole (1.8 KB a cell): an A4 sheet of 80 x 100 numbered cells saves a body of 14.1 MB.
inline constexpr int64_t kMaxXmlBytes = 16LL << 20;
// Elements of one XML member, attributes (namespace declarations included) of one element, and
// attributes of one member in all. The parsed tree takes about 230 bytes an attribute (two
// nodes) and 140 an element: the saved grid above, 680,000 attributes and 176,000 elements,
// holds a tree of 180 MB while it is read.
inline constexpr int64_t kMaxElements = 1000000;
inline constexpr int kMaxAttributes = 1024;
inline constexpr int64_t kMaxAttributesInAll = 1000000;
// Pages ("style:sheet") of one layout, objects of one layout (group members included) and
// entries of the default-field list.
inline constexpr int kMaxSheets = 1000;
inline constexpr int kMaxObjects = 20000;
inline constexpr int kMaxDefaultFields = 10000;
// Cells the tables and cable labels of one layout make, in whatever container they sit: a grid
// is made whole however few cells the file names, so a table of 100 x 100 costs 10,000 cells
// in a few bytes. A real A4 sheet filled with tables of the smallest cells that still show
// their grid (6.4 pt a side) has about 12,000; this admits eight such sheets, or ten tables of
// 100 x 100. A layout at the bound, one core of the release build, processor time: ten
// empty tables of 100 x 100 read in 0.4 s, render and print in 0.4 s, 50 MB (lxdoc's dump,
// a line a cell, 1.3 s, 110 MB); 2,000 patch-panel labels of 50 blocks read in 0.4 s, render
// in 0.7 s and print in 0.8 s, 66 MB (dump 1.4 s, 120 MB).
inline constexpr int64_t kMaxCells = 100000;
// One part file, and all part files a load extracts. Part files are extracted only when an
// object asks for one.
inline constexpr int64_t kMaxPartBytes = 256LL << 20;
inline constexpr int64_t kMaxPartTotal = 512LL << 20;

// The object, cell, element and body size bounds that the reads starting from now on hold: the
// constants above unless set (tests make them small, to reach them with a small layout).
struct Bounds {
    int objects = kMaxObjects;
    int64_t cells = kMaxCells;
    int64_t elements = kMaxElements;
    int64_t xmlBytes = kMaxXmlBytes;
};
Bounds Current();
// Answers the bounds it replaces.
Bounds SetBounds(const Bounds& bounds);

// The bound a read of a layout passed, which its refusal names.
enum class Passed { None, Objects, Cells, BodySize };
// What the user is told of a layout refused for passing `bound`.
QString Message(Passed bound);

}  // namespace PackageLimits
