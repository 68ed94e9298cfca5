#!/usr/bin/python3
"""Lists a compound file's storages and streams as an independent reader sees them, with the
summary information when the file has it. Prints one JSON object."""
import json
import sys

import olefile


def text(value):
    if value is None:
        return None
    if isinstance(value, bytes):
        return value.decode("cp1252")
    return str(value)


def main(path):
    ole = olefile.OleFileIO(path)
    result = {
        "storages": sorted("/".join(e) for e in ole.listdir(streams=False, storages=True)),
        "streams": {"/".join(e): ole.get_size("/".join(e)) for e in ole.listdir(streams=True, storages=False)},
    }
    if ole.exists("\x05SummaryInformation"):
        meta = ole.get_metadata()
        result["title"] = text(meta.title)
        result["author"] = text(meta.author)
        result["revision"] = text(meta.revision_number)
        result["codepage"] = meta.codepage
        result["num_pages"] = meta.num_pages
    ole.close()
    print(json.dumps(result, sort_keys=True))


if __name__ == "__main__":
    main(sys.argv[1])
