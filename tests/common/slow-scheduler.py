#!/usr/bin/env python3
"""A CUPS scheduler on the loopback interface that answers slowly or only in part.

  trickle       answers every request, one byte every --byte-seconds
  default-only  answers CUPS-Get-Default at once (there is no default printer) and holds every
                other request unanswered, its connection open
  close-idle    answers the first request of the first connection at once and closes that
                connection silently once it has been idle for --idle-seconds; every later
                connection is answered as trickle does
  huge          a printer answering every request at once with 100,000 media-supported values
                (about 15 MB)
  refuse-document, silent-document
                a printer taking PDF: answers Get-Printer-Attributes and Create-Job at once,
                reads a Send-Document's document (--read-rate bytes a second, 0 at once) and
                then refuses it (client-error-document-format-not-supported) or answers nothing

Prints the port it listens on, writes one line per request to --log ("op 0x4002
requested=printer-name,device-uri" or "GET /printers/LX620.ppd") and one per connection that
ends ("closed sent=N", the answer's bytes sent on it), and ends after --seconds.

Point the program at it with CUPS_SERVER=127.0.0.1:PORT.
"""

import argparse
import select
import socket
import socketserver
import struct
import sys
import threading
import time

CUPS_GET_DEFAULT = 0x4001
CREATE_JOB = 0x0005
SEND_DOCUMENT = 0x0006
DOCUMENT_FORMAT_NOT_SUPPORTED = 0x040A


def attribute(tag, name, value):
    return struct.pack(">BH", tag, len(name)) + name + struct.pack(">H", len(value)) + value


def ipp_answer(status, request_id, groups=b"", message=b""):
    """An IPP answer of that status with the operation attributes every answer has, a
    status-message when given and further attribute groups."""
    return (struct.pack(">BBHI", 2, 0, status, request_id) + b"\x01" +
            attribute(0x47, b"attributes-charset", b"utf-8") +
            attribute(0x48, b"attributes-natural-language", b"en") +
            (attribute(0x41, b"status-message", message) if message else b"") + groups + b"\x03")


def printer_answer(op, request_id):
    """What the PDF printer answers an operation other than Send-Document."""
    if op == CREATE_JOB:
        return ipp_answer(0, request_id, b"\x02" + attribute(0x21, b"job-id", struct.pack(">i", 1)) +
                          attribute(0x23, b"job-state", struct.pack(">i", 3)))
    return ipp_answer(0, request_id, b"\x04" + attribute(0x49, b"document-format-supported", b"application/pdf") +
                      attribute(0x21, b"copies-supported", struct.pack(">i", 1)))


def requested_names(body):
    """The operation's id, its request id and the requested-attributes it names."""
    if len(body) < 8:
        return 0, 0, []
    _, _, op, request_id = struct.unpack(">BBHI", body[:8])
    names, at, last = [], 8, b""
    while at + 3 <= len(body) and body[at] != 0x03:
        tag = body[at]
        if tag < 0x10:
            at += 1
            continue
        name_length = struct.unpack(">H", body[at + 1:at + 3])[0]
        name = body[at + 3:at + 3 + name_length] or last
        at += 3 + name_length
        value_length = struct.unpack(">H", body[at:at + 2])[0] if at + 2 <= len(body) else 0
        value = body[at + 2:at + 2 + value_length]
        at += 2 + value_length
        last = name
        if name == b"requested-attributes":
            names.append(value.decode("utf-8", "replace"))
    return op, request_id, names


class Handler(socketserver.BaseRequestHandler):
    def setup(self):
        self.buffer = b""
        self.sent = 0

    def read_until(self, marker):
        while marker not in self.buffer:
            data = self.request.recv(4096)
            if not data:
                return None
            self.buffer += data
        head, self.buffer = self.buffer.split(marker, 1)
        return head

    def read_bytes(self, count):
        while len(self.buffer) < count:
            data = self.request.recv(4096)
            if not data:
                return None
            self.buffer += data
        body, self.buffer = self.buffer[:count], self.buffer[count:]
        return body

    def handle(self):
        try:
            while self.serve_one():
                pass
        except OSError:
            pass
        self.server.log("closed sent=%d" % self.sent)

    def serve_one(self):
        head = self.read_until(b"\r\n\r\n")
        if head is None:
            return False
        lines = head.decode("latin-1").split("\r\n")
        method, path = (lines[0].split(" ") + ["", ""])[:2]
        fields = {}
        for line in lines[1:]:
            key, _, value = line.partition(":")
            fields[key.strip().lower()] = value.strip()
        if fields.get("expect", "").lower() == "100-continue" and self.server.kind in PRINTERS:
            self.request.sendall(b"HTTP/1.1 100 Continue\r\n\r\n")
        if fields.get("transfer-encoding", "").lower() == "chunked":
            body = self.read_chunked()
        else:
            body = self.read_bytes(int(fields.get("content-length", "0") or 0))
        if body is None:
            return False
        if method != "POST":
            self.server.log("%s %s" % (method, path))
            return self.answer(b"HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n")
        op, request_id, names = requested_names(body)
        self.server.log("op 0x%04x requested=%s" % (op, ",".join(names)))
        if self.server.kind in PRINTERS:
            return self.answer_as_printer(op, request_id)
        if self.server.kind == "huge":
            values = [attribute(0x44, b"media-supported" if i == 0 else b"",
                                b"custom_label-%06d_62x%dmm_with-a-long-name-of-a-media-the-printer-lists-%s" %
                                (i, 10 + i % 200, b"x" * 60)) for i in range(100000)]
            return self.answer_at_once(http_answer(ipp_answer(0, request_id, b"\x04" + b"".join(values))))
        if self.server.kind == "close-idle" and self.server.first_connection(self):
            self.answer_at_once(http_answer(ipp_answer(0, request_id)))
            # Closed silently once idle, without a word of it in the answer.
            readable, _, _ = select.select([self.request], [], [], self.server.idle_seconds)
            if readable:
                return self.serve_one()
            self.request.shutdown(socket.SHUT_RDWR)
            return False
        http = http_answer(ipp_answer(0x0406 if op == CUPS_GET_DEFAULT else 0x0000, request_id))
        if self.server.kind == "default-only" and op != CUPS_GET_DEFAULT:
            # Held: what else comes is read and dropped until the asker gives up.
            while self.request.recv(4096):
                pass
            return False
        return self.answer(http)

    def read_chunked(self):
        """A chunked body, read as fast as --read-rate allows."""
        body = b""
        while True:
            size_line = self.read_until(b"\r\n")
            if size_line is None:
                return None
            size = int(size_line.split(b";")[0] or b"0", 16)
            chunk = self.read_bytes(size + 2)
            if chunk is None:
                return None
            if size == 0:
                return body
            body += chunk[:size]
            if self.server.read_rate > 0:
                time.sleep(size / self.server.read_rate)

    def answer_as_printer(self, op, request_id):
        if op != SEND_DOCUMENT:
            return self.answer_at_once(http_answer(printer_answer(op, request_id)))
        if self.server.kind == "silent-document":
            while self.request.recv(4096):
                pass
            return False
        return self.answer_at_once(http_answer(ipp_answer(DOCUMENT_FORMAT_NOT_SUPPORTED, request_id,
                                                          message=b"The document format is not supported.")))

    def answer_at_once(self, http):
        self.request.sendall(http)
        self.sent += len(http)
        return True

    def answer(self, http):
        if self.server.kind not in ("trickle", "close-idle"):
            self.request.sendall(http)
            self.sent += len(http)
            return True
        for i in range(len(http)):
            self.request.sendall(http[i:i + 1])
            self.sent += 1
            time.sleep(self.server.byte_seconds)
            # An asker that gave up has closed its side.
            readable, _, _ = select.select([self.request], [], [], 0)
            if readable and not self.request.recv(1, socket.MSG_PEEK):
                return False
        return True


def http_answer(ipp):
    return (b"HTTP/1.1 200 OK\r\nContent-Type: application/ipp\r\nContent-Length: %d\r\n\r\n" %
            len(ipp)) + ipp


PRINTERS = ("refuse-document", "silent-document")


class Server(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = True

    def __init__(self, port, kind, byte_seconds, log_path):
        super().__init__(("127.0.0.1", port), Handler)
        self.kind = kind
        self.byte_seconds = byte_seconds
        self.idle_seconds = 0.3
        self.read_rate = 0
        self.first = None
        self.log_file = open(log_path, "a", encoding="utf-8") if log_path else None
        self.log_lock = threading.Lock()

    def first_connection(self, handler):
        """Whether the handler's connection is the first one taken."""
        with self.log_lock:
            if self.first is None:
                self.first = handler
            return self.first is handler

    def log(self, line):
        with self.log_lock:
            if self.log_file:
                self.log_file.write(line + "\n")
                self.log_file.flush()


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("kind", choices=["trickle", "default-only", "close-idle", "huge", "refuse-document",
                                         "silent-document"])
    parser.add_argument("--port", type=int, default=0, help="0: any free port")
    parser.add_argument("--byte-seconds", type=float, default=0.8)
    parser.add_argument("--idle-seconds", type=float, default=0.3)
    parser.add_argument("--read-rate", type=float, default=0, help="bytes a second; 0: at once")
    parser.add_argument("--log", default="")
    parser.add_argument("--seconds", type=float, default=600.0, help="how long it runs")
    args = parser.parse_args()
    server = Server(args.port, args.kind, args.byte_seconds, args.log)
    server.idle_seconds = args.idle_seconds
    server.read_rate = args.read_rate
    print(server.server_address[1], flush=True)
    timer = threading.Timer(args.seconds, server.shutdown)
    timer.daemon = True
    timer.start()
    server.serve_forever(poll_interval=0.1)
    return 0


if __name__ == "__main__":
    sys.exit(main())
