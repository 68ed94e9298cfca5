"""How many barcodes (or small texts) one layout's read admits, measured: the symbol budget
charges what each protocol builds, the text budget what each kind shapes, which no table here
can say as well as the build itself. The count for a kind
and its data is searched with reads of layouts of that many barcodes on the page, and kept per
build of lxdoc, so that a build that charges differently is measured again."""
import json
import os
import threading

from . import cases
from . import package as P
from .kinds import Spec


class BarcodeCounts:
    def __init__(self, path, lxdoc, bounds, reads):
        """`reads(layout path) -> bool`: whether lxdoc reads the layout without refusing it."""
        stat = os.stat(lxdoc)
        self.build_key = f"{stat.st_size}:{int(stat.st_mtime)}"
        self.path, self.bounds, self.reads = path, bounds, reads
        self.lock = threading.Lock()
        # One search a kind and data at a time: cases run side by side ask for the same count.
        self.searching = {}
        self.known = {}
        try:
            with open(path, encoding="utf-8") as f:
                saved = json.load(f)
            if saved.get("build") == self.build_key:
                self.known = saved.get("counts", {})
        except (OSError, ValueError):
            pass

    def __call__(self, kind, data):
        key = f"{kind.name}:{data}"
        with self.lock:
            if key in self.known:
                return self.known[key]
            searching = self.searching.setdefault(key, threading.Lock())
        with searching:
            with self.lock:
                if key in self.known:
                    return self.known[key]
            count = self.search(kind, data)
            with self.lock:
                self.known[key] = count
                with open(self.path, "w", encoding="utf-8") as f:
                    json.dump({"build": self.build_key, "counts": self.known}, f, indent=1)
        return count

    def search(self, kind, data):
        """The largest count read, within a sixty-fourth: gallop from the estimate, then halve."""
        if data == "text":
            # Small texts as many as the text budget lays out in the read.
            upper = cases.max_count(kind, "page", self.bounds)
            guess = min(upper, cases.estimated_text_count(kind, self.bounds))
        else:
            upper = cases.barcode_count(kind, "objects", self.bounds)
            guess = min(upper, cases.estimated_barcode_count(kind, data, self.bounds))
        length = kind.max_length if data == "max" else None
        folder = os.path.dirname(self.path)
        probe_path = os.path.join(folder, f"probe-{kind.name.replace('/', '-')}-{data}.lbx")

        def accepted(n):
            objects = [kind.element(Spec(cases._frame(i), length=length)) for i in range(n)]
            P.write(probe_path, P.label_xml([P.sheet(objects)]))
            return self.reads(probe_path)

        low, high = 0, upper + 1
        n = guess
        while high - low > max(1, low // 64):
            if accepted(n):
                low = n
                n = min(high - 1, n * 2) if high > upper else (low + high) // 2
            else:
                high = n
                n = (low + high) // 2
            if n <= low:
                break
        try:
            os.remove(probe_path)
        except OSError:
            pass
        return max(1, low)
