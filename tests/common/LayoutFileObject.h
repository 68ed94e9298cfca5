// The one object of a layout file kept among a test's data, opened as the program opens a
// layout: from a copy in a folder of the test's own, since opening a package locks it.
#pragma once

#include "layout/LxDoc.h"
#include "layout/LxObjList.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// Null, with a failure added, when the file does not open or holds another number of objects.
template <class T>
T* OpenLayoutFileObject(CLxDoc& doc, const QString& dataFile, const QTemporaryDir& folder)
{
    const QString copy = folder.filePath(QFileInfo(dataFile).fileName());
    if (!QFile::copy(dataFile, copy) || !doc.InitNewDocument(FALSE) || !doc.OnOpenDocument(copy)) {
        ADD_FAILURE() << "cannot open " << dataFile.toStdString();
        return nullptr;
    }
    CLxObjList* objects = doc.GetCurrentPageObjList();
    T* obj = objects->GetCount() == 1 ? dynamic_cast<T*>(objects->GetHead()) : nullptr;
    if (!obj)
        ADD_FAILURE() << dataFile.toStdString() << " does not hold one object of the kind";
    return obj;
}
