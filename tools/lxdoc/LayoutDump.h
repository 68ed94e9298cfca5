// A layout document as a stable text tree for people and diffs: the document's own settings,
// then each page with its sheet, cut line, background and objects (class, rectangle and the
// fields of the object base), one item per line, members of containers indented below them
// (past a depth, by their depth as a number).
#pragma once

class CLxDoc;
class QTextStream;

class LayoutDump {
public:
    static void Dump(CLxDoc& doc, QTextStream& out);
};
