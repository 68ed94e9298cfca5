// Puts extra dialog templates and strings in front of the installed resources while it
// lives, for dialogs the resource library does not hold.
#pragma once

#include "platform/LxDialogTemplate.h"
#include "platform/LxResources.h"

#include <QImage>

#include <map>

class TestDialogSource : public LxResourceSource {
public:
    TestDialogSource() : m_next(LxResources::SetSource(this)) {}
    ~TestDialogSource() override { LxResources::SetSource(m_next); }
    TestDialogSource(const TestDialogSource&) = delete;
    TestDialogSource& operator=(const TestDialogSource&) = delete;

    // A template whose controls are given as (id, kind, style, text); they are laid out
    // one under another, 12 dialog units apart.
    struct Item {
        UINT id;
        LxControlKind kind;
        UINT style = 0;
        QString text = {};
    };
    void AddDialog(UINT id, UINT style, const QString& title, std::initializer_list<Item> items)
    {
        LxDialogTemplate t;
        t.id = id;
        t.style = style;
        t.title = title;
        t.rect = {0, 0, 200, LONG(12 * items.size() + 8)};
        t.fontName = QStringLiteral("Sans Serif");
        t.fontSize = 8;
        int y = 4;
        for (const Item& item : items) {
            LxDialogTemplate::Control c;
            c.id = item.id;
            c.kind = item.kind;
            c.style = item.style;
            c.text = item.text;
            c.rect = {4, y, 150, y + 10};
            t.controls.push_back(c);
            y += 12;
        }
        m_dialogs[id] = t;
    }
    std::map<UINT, QString> strings;

    bool String(UINT id, QString* out) const override
    {
        if (auto it = strings.find(id); it != strings.end()) {
            *out = it->second;
            return true;
        }
        return m_next && m_next->String(id, out);
    }
    bool Dialog(UINT id, LxDialogTemplate* out) const override
    {
        if (auto it = m_dialogs.find(id); it != m_dialogs.end()) {
            *out = it->second;
            return true;
        }
        return m_next && m_next->Dialog(id, out);
    }
    QImage Bitmap(UINT id) const override { return m_next ? m_next->Bitmap(id) : QImage(); }
    QList<QImage> IconImages(UINT id) const override { return m_next ? m_next->IconImages(id) : QList<QImage>(); }

private:
    const LxResourceSource* m_next;
    std::map<UINT, LxDialogTemplate> m_dialogs;
};
