// The address lookup of the customer barcode: finds the postal code of an address in the
// postal-code dictionary and cuts the address number out of the rest. Without a dictionary
// only an address that begins with a 7-digit code resolves.
#pragma once

#include "barcode/ZipDbData.h"

#include <QString>

#include <memory>

class CPostalLookup {
public:
    CPostalLookup() = default;
    ~CPostalLookup();
    CPostalLookup(const CPostalLookup&) = delete;
    CPostalLookup& operator=(const CPostalLookup&) = delete;

    // The dictionary beside the program (string 9519).
    static QString DefaultDictionaryPath();
    // Opens the dictionary; false, and the lookup goes on without one, when it is missing,
    // damaged or foreign. An open lookup stays open.
    bool Open();
    bool Open(const QString& path);
    void Close();
    bool IsOpen() const { return m_block != nullptr; }

    // One search of the dictionary; true when it found the key (the status word says so).
    // A failure's message is shown when `showMessage` is set and the text is not empty.
    bool Search(const QString& key, bool showMessage);
    // The barcode data of an address: its postal code followed by its address number. The
    // code and the length of the address prefix that holds the town are taken from the
    // cache when the code is not empty, else found and kept there. False when no postal code
    // is found.
    bool ResolveAddress(const QString& address, QString& cachedCode, int& consumed, QString& data);
    // The postal code of an address and the length of the prefix up to its address number.
    bool FindPostalCode(const QString& address, QString& code, int& consumed);
    // Whether a town area's parenthesised note fits the address.
    static bool MatchTownNote(const QString& address, const QString& note);
    // A Kyoto address that gives its town area by street directions ("…通…上る…町"):
    // true when the directions and the town name one area of the ward, whose result the
    // block then holds.
    bool MatchKyotoAddress(const QString& key);

    // The last search's block; null without a dictionary.
    const _ZIPDBDATA* Block() const { return m_block.get(); }

private:
    int16_t RawSearch(const QString& key);
    // Searches the working text again with the third-level candidate selected.
    bool SearchSelected(const QString& work, int candidate);
    // The level (0-based) at which the working text resolves, -1 when it does not.
    int ResolveLevel(const QString& address, const QString& work);
    int FourthLevelChoice(const QString& address) const;
    const _ZIPDBLEVEL& Level(int level) const { return m_block->levels[level]; }
    const _ZIPDBCANDIDATE& Candidate(int level, int index) const { return Level(level).candidates[index]; }

    std::unique_ptr<_ZIPDBDATA> m_block;
};
