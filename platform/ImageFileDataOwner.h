// What a whole-file image record needs of the image importer that reads it. The importers
// live in the graphics folder and implement this.
#pragma once

class CImageFileDataOwner {
public:
    virtual ~CImageFileDataOwner() = default;
    // Finishes the importer's progress display (sets it to 100 percent when it shows one).
    virtual void CompleteProgress() = 0;
    // False while the importer runs without showing messages.
    virtual bool ShowsMessages() const = 0;
};
