// A merge link that keeps one text as its data source and records what the layout files ask
// of it: its element in the package body, its stream in older layouts, its inline record.
#pragma once

#include "ObjectTestSupport.h"

#include "layout/files/LayoutPackage.h"
#include "layout/files/LayoutXml.h"
#include "layout/files/LxArchiveLayout.h"

#include "platform/Archive.h"
#include "platform/LxStorage.h"
#include "platform/LxStream.h"

#include <memory>

class RecordingMergeLink : public FakeMergeLink {
public:
    int GetLinkCount() const override { return linkCount; }
    void Clear() override
    {
        ++clears;
        linkCount = 0;
    }
    BOOL ExchangeXml(CLayoutPackage* package, LxXmlElement body, int mode) override
    {
        if (mode) {
            SetStringAttribute(QStringLiteral("databasePath"), source,
                               package->CreateElement(QStringLiteral("database:database"), body));
        } else {
            ++xmlReads;
            source = GetStringAttribute(QStringLiteral("databasePath"),
                                        GetChildElement(QStringLiteral("database:database"), body, 0), QString());
        }
        return TRUE;
    }
    BOOL WriteStream(LxStorage* root) override
    {
        std::unique_ptr<LxStream> s = root->CreateStream(
            LxArchiveLayout::MergeStreamName, LxStorage::modeCreate | LxStorage::modeReadWrite | LxStorage::shareExclusive);
        return s && s->write(source.toUtf8()) >= 0 && s->Commit();
    }
    BOOL ReadStream(LxStorage* root) override
    {
        std::unique_ptr<LxStream> s =
            root->OpenStream(LxArchiveLayout::MergeStreamName, LxStorage::modeRead | LxStorage::shareExclusive);
        if (!s)
            return FALSE;
        source = QString::fromUtf8(s->readAll());
        return TRUE;
    }
    bool ReadInlineRecord(CArchive& ar) override
    {
        ar >> inlineRecord;
        return true;
    }

    int linkCount = 1;
    int clears = 0;
    int xmlReads = 0;
    QString source = QStringLiteral("contacts.csv");
    DWORD inlineRecord = 0;
};
