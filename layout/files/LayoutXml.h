// Element and attribute helpers that every class living in a layout package uses to read
// and write its XML. Values have fixed text forms (lengths "10pt", colours "#RRGGBB",
// booleans "true"/"false", enumerations by name, integer lists separated by blanks), always
// in the C conventions. Helpers never fail loudly: a null element, a missing attribute or a
// refused write gives the failure result or the caller's default.
//
// Qualified names are "prefix:local"; a name without colon belongs to the main namespace
// ("lx"). Element creation needs the package's namespace table and lives in CLayoutPackage.
#pragma once

#include "platform/LxTypes.h"
#include "platform/LxXmlElement.h"

#include <QDateTime>
#include <QString>
#include <QVariant>

// Selection and element text.
int GetChildCount(const QString& name, LxXmlElement node);
LxXmlElement GetChildElement(const QString& name, LxXmlElement node, int index);
BOOL GetElementText(QString& text, LxXmlElement element, BOOL unescape);
BOOL GetElementTextBstr(LxXmlElement element, QString& text, BOOL unescape);
// FALSE when the child is absent; `text` is then left as it was.
BOOL GetChildText(const QString& name, QString& text, LxXmlElement node, int index, BOOL unescape);
// FALSE when the child is absent; `text` is then emptied.
BOOL GetChildTextBstr(const QString& name, LxXmlElement node, QString& text, int index, BOOL unescape);
// The next sibling that is an element, and the parent element.
LxXmlElement GetNextSiblingElement(LxXmlElement element);
LxXmlElement GetParentElement(LxXmlElement element);

// Control characters become a backslash and one letter of "0123456789ABCDEFGHIJKLMNOPQRSTUV";
// a backslash is doubled.
QString EscapeText(const QString& text);
QString UnescapeText(const QString& text);

// Attribute writers: TRUE when the attribute was written.
BOOL SetStringAttribute(const QString& name, const QString& value, LxXmlElement element);
BOOL SetIntAttribute(const QString& name, int value, LxXmlElement element);
BOOL SetIntArrayAttribute(const QString& name, const int* values, int count, LxXmlElement element);
BOOL SetVariantAttribute(const QString& name, const QVariant& value, LxXmlElement element);
// `list` is "NAME,NAME=5,NAME": values count up from 0 or from the last "=" value.
BOOL SetEnumAttribute(const QString& name, int value, LxXmlElement element, const QString& list);
BOOL SetBoolAttribute(const QString& name, BOOL value, LxXmlElement element);
BOOL SetColorAttribute(const QString& name, COLORREF color, LxXmlElement element);

// Attribute readers: the caller's default when the element or the attribute is missing.
QString GetStringAttribute(const QString& name, LxXmlElement element, const QString& def);
int GetIntAttribute(const QString& name, LxXmlElement element, int def);
// Stores exactly `count` values (the fill value where the text has fewer) and returns how
// many came from the text.
int GetIntArrayAttribute(const QString& name, LxXmlElement element, int* values, int count, int fill);
int GetEnumAttribute(const QString& name, LxXmlElement element, const QString& list, int def);
BOOL GetBoolAttribute(const QString& name, LxXmlElement element, BOOL def);
COLORREF GetColorAttribute(const QString& name, LxXmlElement element, COLORREF def);

// Lengths: 1/720 inch in memory, points with "pt" in the file.
QString FormatLength(int value);
int ParseLength(const QString& text);

// Date-time text "YYYY-MM-DDThh:mm:ssZ", always UTC. A null value gives an empty text, an
// invalid one "Invalid DateTime".
QString FormatXmlDateTime(const QDateTime& value);
// Reads the text and its offset ("Z", "+hh:mm", "-hh:mm"); the result is in UTC and invalid
// when the fields do not form a real date and time.
QDateTime ParseXmlDateTime(const QString& text);
