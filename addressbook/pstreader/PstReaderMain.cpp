// The PST reader program: reads the first contacts folder of an Outlook data file through
// libpst and writes its contacts on standard output in the records of PstRecord.h. The
// program that starts it sets its resource limits and kills it when it takes too long, so a
// hostile file can crash or hang this process but not the program.
#include "addressbook/pstreader/PstContactMap.h"
#include "addressbook/pstreader/PstRecord.h"
#include "platform/LxReaderRecord.h"

#include <libpst/libpst.h>

#include <cstdio>
#include <cstring>
#include <string_view>

#include <unistd.h>

namespace {

void Free(pst_item* item)
{
    if (item)
        pst_freeItem(item);
}

// Bounds the walks of the folder tree, whose links come from the file.
constexpr long kMaxNodes = 10000000;

bool IsContactFolder(const pst_item* item)
{
    return item && item->folder && item->ascii_type && std::strncmp(item->ascii_type, "IPF.Contact", 11) == 0;
}

// The first folder of class IPF.Contact in the order of the folder tree.
pst_desc_tree* FindContactFolder(pst_file* pf, pst_desc_tree* top)
{
    long visited = 0;
    for (pst_desc_tree* d = top; d && visited < kMaxNodes; d = pst_getNextDptr(d), ++visited) {
        if (!d->child)
            continue;
        pst_item* item = pst_parse_item(pf, d, nullptr);
        const bool found = IsContactFolder(item);
        Free(item);
        if (found)
            return d;
    }
    return nullptr;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    fwrite(PstRecord::kMagic, 1, sizeof PstRecord::kMagic, stdout);
    if (access(argv[1], R_OK) != 0) {
        LxReaderRecord::Write(PstRecord::kCannotOpen);
        return 0;
    }
    pst_file pf;
    std::memset(&pf, 0, sizeof pf);
    // libpst refuses here what is no PST file it knows.
    if (pst_open(&pf, argv[1], nullptr) < 0) {
        LxReaderRecord::Write(PstRecord::kBadFormat);
        return 0;
    }
    if (pst_load_index(&pf) < 0 || !pf.d_head) {
        LxReaderRecord::Write(PstRecord::kBadFormat);
        pst_close(&pf);
        return 0;
    }
    pst_load_extended_attributes(&pf);
    pst_item* root = pst_parse_item(&pf, pf.d_head, nullptr);
    pst_desc_tree* top = root ? pst_getTopOfFolders(&pf, root) : nullptr;
    Free(root);
    if (!top) {
        LxReaderRecord::Write(PstRecord::kBadFormat);
        pst_close(&pf);
        return 0;
    }
    if (pst_desc_tree* folder = FindContactFolder(&pf, top)) {
        long visited = 0;
        for (pst_desc_tree* d = folder->child; d && visited < kMaxNodes; d = d->next, ++visited) {
            pst_item* item = pst_parse_item(&pf, d, nullptr);
            if (item && item->folder) {
                Free(item);
                continue;
            }
            // The walk ends at the first item that is no contact (a distribution list).
            if (!item || item->type != PST_TYPE_CONTACT || !item->contact) {
                Free(item);
                break;
            }
            LxReaderRecord::Write(PstRecord::kContact);
            const auto values = CPstContactMap::Values(item);
            for (int i = 0; i < CPstContactMap::kProperties; ++i) {
                if (!values[size_t(i)].empty())
                    LxReaderRecord::Write(uint8_t(i), values[size_t(i)]);
            }
            Free(item);
        }
    }
    LxReaderRecord::Write(PstRecord::kEnd);
    pst_close(&pf);
    return fflush(stdout) == 0 ? 0 : 1;
}
