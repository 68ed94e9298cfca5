/*
 * Checks the byte format and the error handling of CArchive, mostly against literal hex strings.
 * Small serialisable classes serve as the data; Store runs a lambda on a storing archive and
 * returns the bytes, Load runs one on a loading archive over given bytes, and LoadCause turns a
 * raised CArchiveException into its cause number. The shared counter g_live shows whether objects
 * are freed, also when a read fails halfway, so a test has to delete what it reads. The last tests
 * cover the messages of the exception and the registry of runtime classes that the archive uses to
 * find a class by name.
 */
#include "common/MessageRecorder.h"
#include "common/TestStrings.h"
#include "platform/Archive.h"
#include "platform/LxCodePage.h"
#include "platform/LxFormatVersion.h"
#include "resources/CnStringIds.h"

#include <gtest/gtest.h>

#include <QBuffer>

#include <list>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>

namespace {

// Some tests expect an absolute value such as 0 or 2, so an object leaked by one test can make a
// later one in the same process fail. CArchTestVersioned is not counted.
int g_live = 0;  // objects of the test classes alive

}  // namespace

// Test classes live at namespace scope, where the serialisation macros put their operators.
class CArchTestItem : public CObject {
    DECLARE_SERIAL(CArchTestItem)
public:
    // Reading needs the default constructor: the archive creates the object from its class first
    // and then lets Serialize fill it.
    CArchTestItem() { ++g_live; }
    explicit CArchTestItem(LONG v) : value(v) { ++g_live; }
    ~CArchTestItem() override { --g_live; }
    // Both branches must move the same four bytes, or all that follows in the archive is read from
    // the wrong place.
    void Serialize(CArchive& ar) override
    {
        if (ar.IsStoring())
            ar << value;
        else
            ar >> value;
    }
    LONG value = 0;
};

// Another class of the same family, so that kind checks have something to refuse.
class CArchTestOther : public CObject {
    // Serialize is not overridden and there is no data, so an object of this class consists of its
    // class record or class tag alone. The test of the big tags relies on that.
    DECLARE_SERIAL(CArchTestOther)
public:
    CArchTestOther() { ++g_live; }
    ~CArchTestOther() override { --g_live; }
};

class CArchTestVersioned : public CObject {
    DECLARE_SERIAL(CArchTestVersioned)
public:
    void Serialize(CArchive& ar) override
    {
        // The schema has to be fetched inside Serialize, because the archive hands it out once per
        // object.
        if (ar.IsLoading())
            schemaRead = ar.GetObjectSchema();
    }
    UINT schemaRead = 0;
};

// Owns one item, refers to another object without owning it.
class CArchTestOwner : public CObject {
    DECLARE_SERIAL(CArchTestOwner)
public:
    CArchTestOwner() { ++g_live; }
    ~CArchTestOwner() override
    {
        // Only child is owned. Deleting ref too would free an object that another owner frees as
        // well.
        delete child;
        --g_live;
    }
    void Serialize(CArchive& ar) override
    {
        if (ar.IsStoring()) {
            // The order child, ref, word is the format. The word at the end gives a test a place
            // to cut the data after the child has been read.
            ar.WriteObject(child);
            ar.WriteObject(ref);
            ar << WORD(0xABCD);
        } else {
            // The child goes straight into the member, so if a later read throws, the destructor
            // of the half-read owner still frees it.
            child = static_cast<CArchTestItem*>(ar.ReadNewObject(RUNTIME_CLASS(CArchTestItem)));
            // A null class accepts an object of any class, and the result may be one that was read
            // earlier.
            ref = ar.ReadObject(nullptr);
            WORD w = 0;
            ar >> w;
        }
    }
    CArchTestItem* child = nullptr;
    CObject* ref = nullptr;
};

// The last argument is the schema number written into the new-class record. A stored number that
// differs is refused, unless the class carries VERSIONABLE_SCHEMA.
IMPLEMENT_SERIAL(CArchTestItem, CObject, 1)
IMPLEMENT_SERIAL(CArchTestOther, CObject, 1)
IMPLEMENT_SERIAL(CArchTestVersioned, CObject, VERSIONABLE_SCHEMA | 3)
IMPLEMENT_SERIAL(CArchTestOwner, CObject, 2)

namespace {

QByteArray Hex(const char* hex)
{
    // fromHex skips characters that are not hex digits, so the literals may be grouped with
    // blanks.
    return QByteArray::fromHex(hex);
}

// Runs `write` on a storing archive over a memory buffer and answers the bytes.
template <class F>
QByteArray Store(F&& write)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        CArchive ar(&buffer, CArchive::store);
        write(ar);
        // Close writes out what the archive has buffered; without it the returned bytes would be
        // incomplete. An exception from `write` skips it and goes on to the caller.
        ar.Close();
    }
    return buffer.data();
}

// Runs `read` on a loading archive over the bytes.
template <class F>
void Load(const QByteArray& bytes, F&& read)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    CArchive ar(&buffer, CArchive::load);
    read(ar);
}

// Runs `read` like Load and answers the cause of the archive exception, or 0 if none was raised.
// Exceptions of other types pass through. Objects that `read` holds in plain pointers at the
// moment of the throw are leaked, so such lambdas use unique_ptr or delete at once.
template <class F>
int LoadCause(const QByteArray& bytes, F&& read)
{
    try {
        Load(bytes, read);
    } catch (const CArchiveException& e) {
        return e.m_cause;
    }
    return 0;
}

}  // namespace

TEST(CArchive, StringLengthEscapesInBothForms)
{
    struct Case {
        qsizetype length;
        bool unicode;
        const char* prefix;
    };
    // The length takes one byte up to 254, then ff and a word, then ff, ffff and a double word.
    // The Unicode form puts ff fe ff in front, which is the ff escape with the word 0xFFFE. That
    // word is therefore not free to be a length: 65533 is the last one stored in a word, and 65534
    // already needs the double word.
    const Case cases[] = {
        {0, true, "fffeff00"},
        {0, false, "00"},
        {254, true, "fffefffe"},
        {255, true, "fffeff ff ff00"},
        {65533, true, "fffeff ff fdff"},
        {65534, true, "fffeff ff ffff feff0000"},
        {254, false, "fe"},
        {255, false, "ff ff00"},
        {65534, false, "ff ffff feff0000"},
    };
    for (const Case& c : cases) {
        const QString text(c.length, QChar(char16_t(u'a' + c.length % 26)));
        const QByteArray bytes = Store([&](CArchive& ar) {
            if (c.unicode)
                ar << text;
            else
                ar.WriteAnsiString(text);
        });
        const QByteArray prefix = Hex(QByteArray(c.prefix).replace(' ', "").constData());
        // For 65534 Unicode characters this is 131068 bytes after a prefix of 10.
        const qsizetype payload = c.length * (c.unicode ? 2 : 1);
        SCOPED_TRACE(testing::Message() << c.length << (c.unicode ? " unicode" : " ansi"));
        EXPECT_EQ(bytes.left(prefix.size()).toHex(), prefix.toHex());
        EXPECT_EQ(bytes.size(), prefix.size() + payload);
        QString back;
        // The same operator reads both forms; the prefix alone tells them apart.
        Load(bytes, [&](CArchive& ar) { ar >> back; });
        EXPECT_EQ(back, text);
    }
}

TEST(CArchive, AnsiStringsUseTheAnsiCodePageAndReadBackAsUnicode)
{
    const QString text = QStringLiteral("Gr\u00fc\u00dfe \u20ac");
    const QByteArray bytes = Store([&](CArchive& ar) { ar.WriteAnsiString(text); });
    // One length byte, 07, and one byte for each of the 7 characters: u umlaut is fc, sharp s is
    // df and the euro sign is 80.
    EXPECT_EQ(bytes.toHex(), "074772fcdf652080");
    QString back;
    Load(bytes, [&](CArchive& ar) { ar >> back; });
    EXPECT_EQ(back, text);
}

TEST(CArchive, CountsAndPrimitivesAreLittleEndian)
{
    const QByteArray bytes = Store([](CArchive& ar) {
        // A count below 0xFFFF is a plain word. 0xFFFF itself is the escape, so from there on the
        // word ffff is followed by the count as a double word. The two calls sit on either side of
        // that limit.
        ar.WriteCount(0xFFFE);
        ar.WriteCount(0xFFFF);
        ar.WriteCount(3);
        ar << BYTE(0x12) << WORD(0x3456) << DWORD(0x789ABCDE) << LONG(-2) << int16_t(-3);
    });
    EXPECT_EQ(bytes.toHex(), Hex("feff" "ffffffff0000" "0300" "12" "5634" "debc9a78" "feffffff" "fdff").toHex());
    Load(bytes, [](CArchive& ar) {
        EXPECT_EQ(ar.ReadCount(), 0xFFFEu);
        EXPECT_EQ(ar.ReadCount(), 0xFFFFu);
        EXPECT_EQ(ar.ReadCount(), 3u);
    });
}

TEST(CArchive, TwoObjectsOfOneClassGiveOneNewClassRecordThenTheClassTag)
{
    // These two stay alive to the end of the test and are the 2 expected in g_live.
    CArchTestItem a(1), b(2);
    const QByteArray bytes = Store([&](CArchive& ar) {
        ar << &a << &b;
        ar.WriteObject(nullptr);
    });
    // new class (schema 1, "CArchTestItem") takes index 1, a index 2; b's class is 0x8001.
    EXPECT_EQ(bytes.toHex(), Hex("ffff" "0100" "0d00" "43417263685465737449" "74656d" "01000000"
                                 "0180" "02000000"
                                 "0000")
                                 .toHex());
    Load(bytes, [](CArchive& ar) {
        CArchTestItem* x = nullptr;
        CArchTestItem* y = nullptr;
        // Starts as a non-null pointer, so that the check below proves that the null tag was read
        // and stored.
        CObject* z = reinterpret_cast<CObject*>(1);
        ar >> x >> y >> z;
        ASSERT_TRUE(x && y);
        EXPECT_EQ(x->value, 1);
        EXPECT_EQ(y->value, 2);
        EXPECT_EQ(z, nullptr);
        delete x;
        delete y;
    });
    EXPECT_EQ(g_live, 2);
}

TEST(CArchive, TheSameObjectTwiceIsABackReference)
{
    CArchTestItem a(7);
    const QByteArray bytes = Store([&](CArchive& ar) { ar << &a << &a; });
    // The class has index 1 and the object index 2, so the second writing is just the tag 0x0002.
    EXPECT_EQ(bytes.right(2).toHex(), "0200");
    // New-class tag, schema and name length of 2 bytes each, 13 letters of the name, the 4-byte
    // value, and the 2-byte back reference.
    EXPECT_EQ(bytes.size(), 2 + 2 + 2 + 13 + 4 + 2);
    Load(bytes, [](CArchive& ar) {
        CObject* x = nullptr;
        CObject* y = nullptr;
        ar >> x >> y;
        EXPECT_EQ(x, y);
        // Both pointers name one object, so it is deleted once.
        delete x;
    });
}

TEST(CArchive, DirectSerializeTakesNoIndexButMapObjectDoes)
{
    CArchTestItem embedded(5), item(6);
    const QByteArray bytes = Store([&](CArchive& ar) {
        // Writes only the four bytes of the value. The archive does not learn of the object, and a
        // later `ar << &embedded` would store it anew.
        embedded.Serialize(ar);  // no index
        ar << &item;             // class 1, object 2
        ar.MapObject(&embedded); // index 3
        ar << &embedded;
    });
    EXPECT_EQ(bytes.right(2).toHex(), "0300");
}

TEST(CArchive, LargeIndicesUseTheBigTags)
{
    // 0x7FFD objects of one class fill indices 2..0x7FFE; the second class then takes 0x7FFF.
    std::vector<CArchTestItem> items(0x7FFD);
    CArchTestOther other1, other2;
    const QByteArray bytes = Store([&](CArchive& ar) {
        for (const auto& i : items)
            ar << &i;
        ar << &other1;  // new class 0x7FFF, object 0x8000
        // As a short tag, class 0x7FFF would be 0x8000 | 0x7FFF = 0xFFFF, which already means "new
        // class". The big form avoids this: the word 0x7FFF, then a double word with the class
        // flag in its top bit.
        ar << &other2;  // class tag 0x7FFF -> big form
        ar << &other1;  // object 0x8000 -> big form
    });
    // The two objects carry no data, so the last 12 bytes are just the two big tags: 0x7FFF with
    // 0x80007FFF for the class, and 0x7FFF with 0x00008000 for the object.
    EXPECT_EQ(bytes.right(6 + 6).toHex(), Hex("ff7fff7f0080" "ff7f00800000").toHex());
    Load(bytes, [&](CArchive& ar) {
        std::vector<CObject*> read;
        // The three extra reads are other1, other2 and the back reference to other1.
        for (size_t i = 0; i < items.size() + 3; ++i)
            read.push_back(ar.ReadObject(nullptr));
        EXPECT_EQ(read[read.size() - 1], read[read.size() - 3]);
        EXPECT_TRUE(read[read.size() - 2]->IsKindOf(RUNTIME_CLASS(CArchTestOther)));
        // Leaves out the last entry, which is the same pointer as the third from the end.
        for (size_t i = 0; i + 1 < read.size(); ++i)
            delete read[i];
    });
}

TEST(CArchive, ReadingErrorsRaiseTheFrameworkCauses)
{
    const QByteArray item = Store([](CArchive& ar) {
        CArchTestItem a(1);
        ar << &a;
    });
    // If ReadObject throws, there is nothing here to delete; freeing the half-read object is up to
    // the archive, which the count at the end of the test confirms.
    auto readOne = [](CArchive& ar) { delete ar.ReadObject(RUNTIME_CLASS(CObject)); };
    auto readItem = [](CArchive& ar) { delete ar.ReadObject(RUNTIME_CLASS(CArchTestItem)); };

    struct Case {
        const char* what;
        QByteArray bytes;
        int cause;
    };
    // The item has class index 1 and schema 1. Cutting it to 10 bytes leaves 4 of the 13 letters
    // of the name. A name length of 0x40 is refused because 63 is the longest allowed, and schema
    // 2 does not match the declared 1.
    const Case cases[] = {
        {"truncated object", item.left(item.size() - 1), CArchiveException::endOfFile},
        {"truncated class name", item.left(10), CArchiveException::endOfFile},
        {"empty", QByteArray(), CArchiveException::endOfFile},
        {"unknown class", Hex("ffff01000a00434e6f537563684f626a"), CArchiveException::badClass},
        {"class name too long", Hex("ffff01004000") + QByteArray(64, 'C'), CArchiveException::badClass},
        {"object index never mapped", Hex("0500"), CArchiveException::badIndex},
        {"class index never mapped", Hex("0580"), CArchiveException::badIndex},
        {"big object index never mapped", Hex("ff7f00900000"), CArchiveException::badIndex},
        {"schema mismatch", Hex("ffff02000d00") + QByteArray("CArchTestItem") + Hex("01000000"),
         CArchiveException::badSchema},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LoadCause(c.bytes, readOne), c.cause) << c.what;

    // A class index that names an object, and an object index that names a class.
    const QByteArray two = item + Hex("0280");
    // In the item the class took index 1 and the object index 2. The tag 0x8002 asks for a class
    // at 2, and the tag 0x0001 in the next check for an object at 1.
    EXPECT_EQ(LoadCause(two, [](CArchive& ar) {
                  delete ar.ReadObject(nullptr);
                  delete ar.ReadObject(nullptr);
              }),
              CArchiveException::badIndex);
    EXPECT_EQ(LoadCause(item + Hex("0100"), [](CArchive& ar) {
                  delete ar.ReadObject(nullptr);
                  ar.ReadObject(nullptr);
              }),
              CArchiveException::badIndex);

    // A class that is not the one asked for.
    const QByteArray other = Store([](CArchive& ar) {
        CArchTestOther o;
        ar << &o;
    });
    EXPECT_EQ(LoadCause(other, readItem), CArchiveException::badClass);
    // Not one of the refused or truncated reads above may have left an object behind.
    EXPECT_EQ(g_live, 0);
}

TEST(CArchive, VersionableClassesReadAnyStoredSchemaAndExposeItOnce)
{
    // A new-class record with schema 7 and a name of 18 letters, while the class itself is
    // declared with schema 3.
    const QByteArray bytes = Hex("ffff07001200") + QByteArray("CArchTestVersioned");
    Load(bytes, [](CArchive& ar) {
        auto* v = static_cast<CArchTestVersioned*>(ar.ReadObject(RUNTIME_CLASS(CArchTestVersioned)));
        EXPECT_EQ(v->schemaRead, 7u);
        // Serialize has already taken the schema, and a second request answers -1.
        EXPECT_EQ(ar.GetObjectSchema(), UINT(-1));
        delete v;
    });
    const QByteArray written = Store([](CArchive& ar) {
        CArchTestVersioned v;
        ar << &v;
    });
    EXPECT_EQ(written.left(4).toHex(), "ffff0300");  // the stored schema drops the flag
}

TEST(CArchive, AnObjectThatFailsToReadIsDeleted)
{
    CArchTestOwner owner;
    owner.child = new CArchTestItem(3);
    CArchTestItem shared(4);
    owner.ref = &shared;
    // The shared object is written first, so the owner's ref becomes a back reference to it.
    const QByteArray bytes = Store([&](CArchive& ar) { ar << &shared << &owner; });
    const int before = g_live;
    Load(bytes, [&](CArchive& ar) {
        // Has to be read before the owner and be kept alive, because read->ref is compared with it
        // and is not owned by the owner.
        std::unique_ptr<CObject> s(ar.ReadObject(nullptr));
        std::unique_ptr<CObject> o(ar.ReadObject(RUNTIME_CLASS(CArchTestOwner)));
        auto* read = static_cast<CArchTestOwner*>(o.get());
        EXPECT_EQ(read->child->value, 3);
        EXPECT_EQ(read->ref, s.get());
    });
    EXPECT_EQ(g_live, before);
    // Cut inside the owner's trailing word: the owner and the child it read are gone.
    EXPECT_EQ(LoadCause(bytes.left(bytes.size() - 1),
                        [](CArchive& ar) {
                            std::unique_ptr<CObject> s(ar.ReadObject(nullptr));
                            // The throw comes while reading the last word. The archive then
                            // deletes the owner, whose destructor frees the child, and s frees the
                            // shared object during unwinding.
                            ar.ReadObject(nullptr);
                        }),
              CArchiveException::endOfFile);
    EXPECT_EQ(g_live, before);
}

TEST(CArchive, ObjectListsRefuseNullsAndSecondOwners)
{
    CArchTestItem a(1), b(2);
    std::list<CArchTestItem*> list{&a, &b};
    const QByteArray bytes = Store([&](CArchive& ar) { ar.WriteObjectList<CArchTestItem>(list); });
    EXPECT_EQ(bytes.left(2).toHex(), "0200");
    std::list<CArchTestItem*> read;
    Load(bytes, [&](CArchive& ar) { ar.ReadObjectList<CArchTestItem>(read); });
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read.back()->value, 2);
    for (auto* p : read)
        delete p;

    std::list<CArchTestItem*> twice{&a, &a};
    const QByteArray duplicate = Store([&](CArchive& ar) { ar.WriteObjectList<CArchTestItem>(twice); });
    std::list<CArchTestItem*> partial;
    // The second entry was stored as a back reference. Accepting it would give the list two
    // pointers to one object, which its owner would then delete twice.
    EXPECT_EQ(LoadCause(duplicate, [&](CArchive& ar) { ar.ReadObjectList<CArchTestItem>(partial); }),
              CArchiveException::badIndex);
    EXPECT_EQ(partial.size(), 1u);  // what was read stays with the list's owner
    for (auto* p : partial)
        delete p;
    // A count of 1 followed by the null tag: a list entry must be an object.
    EXPECT_EQ(LoadCause(Hex("01000000"), [&](CArchive& ar) { ar.ReadObjectList<CArchTestItem>(partial); }),
              CArchiveException::badIndex);
}

TEST(CArchive, ArraysAndStringLists)
{
    const QByteArray bytes = Store([](CArchive& ar) {
        ar.WriteDWordArray({1, 0x01020304});
        ar.WriteStringList({QStringLiteral("a"), QString()});
    });
    EXPECT_EQ(bytes.toHex(), Hex("0200" "01000000" "04030201" "0200" "fffeff0161 00" "fffeff00").toHex().replace(" ", ""));
    Load(bytes, [](CArchive& ar) {
        // The old values are there to show that reading replaces the contents and does not append.
        std::vector<DWORD> values{9, 9, 9};
        ar.ReadDWordArray(values);
        EXPECT_EQ(values, (std::vector<DWORD>{1, 0x01020304}));
        QStringList list;
        ar.ReadStringList(list);
        EXPECT_EQ(list, (QStringList{QStringLiteral("a"), QString()}));
    });
    // Counts and lengths larger than the data fail at once rather than allocating.
    EXPECT_EQ(LoadCause(Hex("ffffffffff0f01000000"), [](CArchive& ar) {
                  std::vector<DWORD> v;
                  ar.ReadDWordArray(v);
              }),
              CArchiveException::endOfFile);
    EXPECT_EQ(LoadCause(Hex("fffeffffffffffff7f41"), [](CArchive& ar) { ar.ReadString(); }),
              CArchiveException::endOfFile);
    // The Unicode form was tried just before; here the length comes through the escapes of the
    // ANSI form.
    EXPECT_EQ(LoadCause(Hex("ffffffffffffff"), [](CArchive& ar) { ar.ReadString(); }),
              CArchiveException::endOfFile);
}

TEST(CArchive, WrongDirectionRaisesReadOnlyOrWriteOnly)
{
    // The readOnly cause means that the archive is a loading one, and writeOnly below that it is a
    // storing one.
    EXPECT_EQ(LoadCause(Hex("0000"), [](CArchive& ar) { ar << WORD(1); }), CArchiveException::readOnly);
    int cause = 0;
    try {
        Store([](CArchive& ar) {
            WORD w;
            ar >> w;
        });
    } catch (const CArchiveException& e) {
        cause = e.m_cause;
    }
    EXPECT_EQ(cause, CArchiveException::writeOnly);
}

TEST(CArchive, CloseGivesBackWhatWasReadAheadAndAnUnwindingStoreWritesNothing)
{
    QBuffer buffer;
    buffer.setData(Hex("0100020003000400"));
    buffer.open(QIODevice::ReadOnly);
    {
        CArchive ar(&buffer, CArchive::load);
        WORD w = 0;
        ar >> w;
        ar.Close();
    }
    // The archive may have buffered all 8 bytes. Close moves the device back to just after the one
    // word taken, so that other code can go on reading from there.
    EXPECT_EQ(buffer.pos(), 2);

    QBuffer out;
    out.open(QIODevice::WriteOnly);
    try {
        CArchive ar(&out, CArchive::store);
        ar << DWORD(1);
        // Leaves the block without Close. The archive is destroyed by the unwinding and drops its
        // buffered double word, so a failed save does not write a partial tail.
        throw std::runtime_error("save failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_TRUE(out.data().isEmpty());
}

TEST(CArchive, FormatVersionComesFromTheProcessAndScopesRestoreIt)
{
    ASSERT_EQ(LxFormatVersion::Get(), LxFormatVersion::Archive);
    try {
        // Sets the version for the whole process until the scope ends, here by way of the
        // exception thrown below.
        LxFormatVersion::Scope scope(LxFormatVersion::RecordOffset);
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        CArchive ar(&buffer, CArchive::store);
        EXPECT_EQ(ar.GetFormatVersion(), 81);
        // The archive took its version from the process when it was constructed. Changing it now
        // affects this archive alone; the process stays at 81.
        ar.SetFormatVersion(80);
        EXPECT_EQ(LxFormatVersion::Get(), 81);
        throw CArchiveException(CArchiveException::badSchema);
    } catch (const CArchiveException&) {
    }
    EXPECT_EQ(LxFormatVersion::Get(), LxFormatVersion::Archive);
}

TEST(CArchiveException, ShowsTheLoadMessagesForCausesFiveToSeven)
{
    MessageRecorder recorder;
    EXPECT_TRUE(CArchiveException(CArchiveException::badIndex).ReportError(QStringLiteral("a.lbl")));
    EXPECT_TRUE(CArchiveException(CArchiveException::badClass).ReportError(QStringLiteral("b.lbl")));
    EXPECT_TRUE(CArchiveException(CArchiveException::badSchema).ReportError(QStringLiteral("c.lbl")));
    // False means that no message was shown, which is why only three ids are recorded.
    EXPECT_FALSE(CArchiveException(CArchiveException::endOfFile).ReportError(QStringLiteral("d.lbl")));
    ASSERT_EQ(recorder.ids(), (std::vector<UINT>{CnStr::BadFormat, 61878, 61878}));
    EXPECT_EQ(recorder.messages[0].text, QStringLiteral("a.lbl has a bad format."));
    EXPECT_EQ(recorder.messages[2].text, QStringLiteral("c.lbl contained an unexpected object."));
    EXPECT_EQ(recorder.messages[0].type & MB_ICONMASK, MB_ICONEXCLAMATION);
}

TEST(CRuntimeClass, EveryRegisteredClassIsConsistent)
{
    // Covers the classes that register themselves in this test program, so a new serialisable
    // class is checked here without an entry in any list.
    const auto& classes = CRuntimeClass::Registered();
    std::set<std::string> names;
    for (const CRuntimeClass* c : classes) {
        SCOPED_TRACE(c->m_lpszClassName);
        const std::string name = c->m_lpszClassName;
        EXPECT_TRUE(names.insert(name).second) << "registered twice";
        EXPECT_FALSE(name.empty());
        // The same limit makes the reader refuse a name of 64 letters with badClass; a class with
        // a longer name could be written but not read.
        EXPECT_LT(name.size(), 64u);  // a new-class record cannot carry more
        EXPECT_EQ(CRuntimeClass::FromName(name), c);
        EXPECT_TRUE(c->IsDerivedFrom(RUNTIME_CLASS(CObject)));
        // Classes without a create function are registered for kind checks only and cannot be
        // created by name.
        if (c->m_pfnCreateObject) {
            CObject* o = c->CreateObject();
            ASSERT_NE(o, nullptr);
            EXPECT_EQ(o->GetRuntimeClass(), c);
            delete o;
        }
        if (c->IsSerializable()) {
            // Without a create function the class could be stored, but reading could not make the
            // object.
            EXPECT_NE(c->m_pfnCreateObject, nullptr);
            // The class's new-class record reads back as the class.
            const QByteArray record = Store([&](CArchive& ar) { ar.WriteClass(c); });
            Load(record, [&](CArchive& ar) {
                UINT schema = 0;
                EXPECT_EQ(ar.ReadClass(nullptr, &schema), c);
                // The record holds the schema in 16 bits, so the versionable flag above them is
                // lost and has to be masked out here.
                EXPECT_EQ(schema, c->m_wSchema & 0xFFFF);
            });
        }
    }
    EXPECT_TRUE(names.count("CObject"));
    EXPECT_TRUE(names.count("CArchTestItem"));
    EXPECT_EQ(CRuntimeClass::FromName("carchtestitem"), nullptr);  // names are exact
    CObject* created = CRuntimeClass::CreateObject("CArchTestItem");
    EXPECT_NE(DYNAMIC_DOWNCAST(CArchTestItem, created), nullptr);
    // The cast answers null for an object of a sibling class, so it leaves `created` to be deleted
    // through the base pointer.
    EXPECT_EQ(DYNAMIC_DOWNCAST(CArchTestOther, created), nullptr);
    delete created;
}
