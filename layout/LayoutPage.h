// One page of a layout document: its paper settings, objects, background, cut lines and
// undo history, with a name ("Sheet%d") and a number.
#pragma once

#include "layout/LxObj.h"
#include "layout/LxObjList.h"
#include "layout/Cutline.h"
#include "layout/LayoutSheet.h"
#include "layout/undo/UndoManager.h"

#include "platform/Object.h"
#include "platform/LxXmlElement.h"

#include <QString>

class CArchive;
class CLayoutPackage;
class CLxDoc;
class CLxObj;
class LxStorage;

class CLayoutPage : public CObject {
    DECLARE_SERIAL(CLayoutPage)
public:
    CLayoutPage();
    // The page takes the number and the name "Sheet<number>"; its sheet takes the driver's
    // current media setting.
    explicit CLayoutPage(int pageNumber);
    // Deletes every object, clears both histories.
    ~CLayoutPage() override;
    CLayoutPage(const CLayoutPage&) = delete;
    CLayoutPage& operator=(const CLayoutPage&) = delete;

    // Header, sheet, cut line, background, then the objects.
    void Serialize(CArchive& ar) override;

    // ---- Virtual operations, in declaration order ---------------------------------------
    // Reads the page (or with `full` FALSE its header alone) from its stream in the storage;
    // the number is the stream's name.
    virtual void ReadStream(LxStorage* storage, const QString& streamName, CLxDoc* doc, BOOL full);
    virtual void WriteStream(LxStorage* storage, CLxDoc* doc);
    // WORD 0x4C58, WORD 1, an empty reserved string and the name.
    virtual void SerializeHeader(CArchive& ar);
    // Writes or reads the page's "style:sheet" element. FALSE when its objects' element is
    // missing or cannot be made.
    virtual BOOL XmlSerialize(CLayoutPackage* package, LxXmlElement element, BOOL storing);
    virtual void XmlSerializeName(LxXmlElement element, BOOL storing);

    QString GetStreamName() const;
    // Objects with merge fields and numbering, and the number of cut segments; TRUE.
    BOOL GetPrintCounts(int& merged, int& numbered, int& segments);

    // ---- Fields, in declaration order ------------------------------------------------
    CLayoutSheet sheet;
    CLxObjList objects;             // the page deletes them
    LxObjPtr background;            // the page background object
    CUndoManager undo;
    CCutline cutline;
    QString name;
    int number = 1;
    CUndoManager undo2;             // created, cleared and destroyed with the page only

private:
    void Init(int pageNumber);
};
