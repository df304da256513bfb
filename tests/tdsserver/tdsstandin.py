#!/usr/bin/env python3
"""A stand-in for Microsoft SQL Server on 127.0.0.1, for tests of the SQL Server path.

It speaks enough TDS 7.4 for FreeTDS: PRELOGIN without encryption, LOGIN7 with a user and
password, SQL batches and the RPC calls the driver sends for statements with parameters
(sp_executesql, sp_prepare, sp_execute, sp_prepexec, sp_unprepare). Statements run on a SQLite
file; the program's own SQL Server texts are turned into SQLite through a map (--map, JSON:
SQL Server text with ? for each parameter -> SQLite text), anything else gets light rewriting.
A batch of several statements sent through sp_executesql runs statement by statement, each
answered with its own result set: its T-SQL variables live in a temporary table, its #tables
are SQLite temporary tables, and its parameters are bound by name.

Prints "LISTENING <port>" once it accepts connections. The cue file (--cue), read at every
login and statement, holds one of:
  (empty)            serve normally
  stall              accept logins, never answer a statement (nor a cancel)
  stall-login        take the connection, never answer its login
  stall-table NAME   never answer a statement naming NAME; a cancel is answered
  drop               close the socket at the next statement, then serve normally again
  drop-then-stall    close the socket at the next statement, then act as "stall"
  drop-table NAME    answer a batch up to the statement naming NAME, then close the socket
                     (once, as drop does)
  refuse             refuse every login with error 18456
"""

import argparse
import json
import os
import re
import socket
import socketserver
import sqlite3
import struct
import sys
import threading

PRELOGIN, LOGIN7, SQL_BATCH, RPC, REPLY, ATTENTION, TRANSACTION = 0x12, 0x10, 0x01, 0x03, 0x04, 0x06, 0x0E
PACKET_SIZE = 4096
TDS74 = 0x74000004
# Thai_CI_AS: LCID 0x041E; FreeTDS reads code page 874 from it.
COLLATION = bytes([0x1E, 0x04, 0xD0, 0x00, 0x00])

DONE_MORE, DONE_ERROR, DONE_COUNT, DONE_ATTN = 0x01, 0x02, 0x10, 0x20
TOKEN_DONE, TOKEN_DONEPROC, TOKEN_DONEINPROC = 0xFD, 0xFE, 0xFF

# Procedure ids of TDS 7.2+ RPC requests sent by number instead of by name.
PROC_IDS = {1: "sp_cursor", 2: "sp_cursoropen", 3: "sp_cursorprepare", 4: "sp_cursorexecute",
            5: "sp_cursorprepexec", 6: "sp_cursorunprepare", 7: "sp_cursorfetch",
            8: "sp_cursoroption", 9: "sp_cursorclose", 10: "sp_executesql", 11: "sp_prepare",
            12: "sp_execute", 13: "sp_prepexec", 14: "sp_prepexecrpc", 15: "sp_unprepare"}


class Dropped(Exception):
    pass


class Held(Exception):
    """A statement inside a request is not answered: what came before it goes out unfinished."""

    def __init__(self, sent, drop=False):
        super().__init__()
        self.sent, self.drop = sent, drop


def bvarchar(text):
    data = text.encode("utf-16-le")
    return bytes([len(text)]) + data


def usvarchar(text):
    data = text.encode("utf-16-le")
    return struct.pack("<H", len(data) // 2) + data


def done(token, status, count=0, command=0xC1):
    return struct.pack("<BHHQ", token, status, command, count)


def env_change(kind, new, old):
    body = bytes([kind]) + new + old
    return struct.pack("<BH", 0xE3, len(body)) + body


def error_token(number, message, severity=16, state=1, token=0xAA):
    body = (struct.pack("<iBB", number, state, severity) + usvarchar(message) +
            bvarchar("TDSSTANDIN") + bvarchar("") + struct.pack("<i", 1))
    return struct.pack("<BH", token, len(body)) + body


# ---------------------------------------------------------------------------------------------
# Values

class Reader:
    def __init__(self, data, pos=0):
        self.data, self.pos = data, pos

    def take(self, n):
        chunk = self.data[self.pos:self.pos + n]
        if len(chunk) != n:
            raise ValueError("request ends early")
        self.pos += n
        return chunk

    def u8(self):
        return self.take(1)[0]

    def u16(self):
        return struct.unpack("<H", self.take(2))[0]

    def u32(self):
        return struct.unpack("<I", self.take(4))[0]

    def text(self, chars):
        return self.take(chars * 2).decode("utf-16-le")

    def at_end(self):
        return self.pos >= len(self.data)


def read_plp(r):
    total = struct.unpack("<Q", r.take(8))[0]
    if total == 0xFFFFFFFFFFFFFFFF:
        return None
    parts = []
    while True:
        size = r.u32()
        if size == 0:
            return b"".join(parts)
        parts.append(r.take(size))


def read_typed_value(r):
    """TYPE_INFO followed by a value, as in an RPC parameter; returns a Python value."""
    kind = r.u8()
    fixed = {0x30: ("<B", 1), 0x32: ("<B", 1), 0x34: ("<h", 2), 0x38: ("<i", 4),
             0x7F: ("<q", 8), 0x3B: ("<f", 4), 0x3E: ("<d", 8)}
    if kind in fixed:
        form, size = fixed[kind]
        return struct.unpack(form, r.take(size))[0]
    if kind == 0x1F:  # NULL type
        return None
    if kind in (0x26, 0x68, 0x6D):  # INTN, BITN, FLTN
        r.u8()
        size = r.u8()
        if size == 0:
            return None
        data = r.take(size)
        if kind == 0x6D:
            return struct.unpack("<f" if size == 4 else "<d", data)[0]
        return int.from_bytes(data, "little", signed=size > 1)
    if kind in (0x6A, 0x6C):  # DECIMALN, NUMERICN
        r.u8()
        r.u8()
        scale = r.u8()
        size = r.u8()
        if size == 0:
            return None
        data = r.take(size)
        number = int.from_bytes(data[1:], "little") * (1 if data[0] else -1)
        return number / (10 ** scale) if scale else number
    if kind in (0xA7, 0xAF, 0xE7, 0xEF, 0xA5, 0xAD):  # (N)VARCHAR, (N)CHAR, VARBINARY, BINARY
        maxlen = r.u16()
        if kind in (0xA7, 0xAF, 0xE7, 0xEF):
            r.take(5)
        if maxlen == 0xFFFF:
            data = read_plp(r)
        else:
            size = r.u16()
            data = None if size == 0xFFFF else r.take(size)
        if data is None:
            return None
        if kind in (0xE7, 0xEF):
            return data.decode("utf-16-le")
        if kind in (0xA7, 0xAF):
            return data.decode("cp874", errors="replace")
        return bytes(data)
    if kind in (0x23, 0x63, 0x22):  # TEXT, NTEXT, IMAGE
        r.u32()
        if kind != 0x22:
            r.take(5)
        size = r.u32()
        if size == 0xFFFFFFFF:
            return None
        data = r.take(size)
        if kind == 0x63:
            return data.decode("utf-16-le")
        return data.decode("cp874", errors="replace") if kind == 0x23 else bytes(data)
    if kind in (0x6F, 0x28, 0x29, 0x2A, 0x2B, 0x24):  # DATETIMEN, DATE, TIME, DATETIME2/OFFSET, GUID
        if kind in (0x6F, 0x24):
            r.u8()
        elif kind != 0x28:
            r.u8()
        size = r.u8()
        return None if size == 0 else r.take(size).hex()
    raise ValueError("parameter type 0x%02X is not supported" % kind)


def column_kind(values):
    kinds = {type(v) for v in values if v is not None}
    if not kinds:
        return "text"
    if kinds <= {int}:
        return "int" if all(-2**31 <= v < 2**31 for v in values if v is not None) else "bigint"
    if kinds <= {int, float}:
        return "float"
    if kinds == {bytes}:
        return "binary"
    return "text"


def column_metadata(names, kinds, widths):
    out = bytearray(struct.pack("<BH", 0x81, len(names)))
    for name, kind, width in zip(names, kinds, widths):
        out += struct.pack("<IH", 0, 0x0009)  # user type; nullable, updatable unknown
        if kind == "int":
            out += bytes([0x26, 4])
        elif kind == "bigint":
            out += bytes([0x26, 8])
        elif kind == "float":
            out += bytes([0x6D, 8])
        elif kind == "binary":
            out += bytes([0xA5]) + struct.pack("<H", 0xFFFF if width > 8000 else 8000)
        else:
            out += bytes([0xE7]) + struct.pack("<H", 0xFFFF if width > 8000 else 8000) + COLLATION
        out += bvarchar(name)
    return bytes(out)


def plp(data):
    if data is None:
        return struct.pack("<Q", 0xFFFFFFFFFFFFFFFF)
    out = struct.pack("<Q", len(data))
    if data:
        out += struct.pack("<I", len(data)) + data
    return out + struct.pack("<I", 0)


def row_token(row, kinds, widths):
    out = bytearray([0xD1])
    for value, kind, width in zip(row, kinds, widths):
        if kind in ("int", "bigint"):
            size = 4 if kind == "int" else 8
            out += b"\x00" if value is None else bytes([size]) + int(value).to_bytes(size, "little", signed=True)
        elif kind == "float":
            out += b"\x00" if value is None else b"\x08" + struct.pack("<d", float(value))
        else:
            if value is None:
                data = None
            elif kind == "binary":
                data = bytes(value)
            else:
                data = (value if isinstance(value, str) else str(value)).encode("utf-16-le")
            if width > 8000:
                out += plp(data)
            else:
                out += struct.pack("<H", 0xFFFF) if data is None else struct.pack("<H", len(data)) + data
    return bytes(out)


def encoded_width(value):
    if value is None:
        return 0
    if isinstance(value, bytes):
        return len(value)
    return len(str(value).encode("utf-16-le"))


def result_set(names, rows):
    columns = list(zip(*rows)) if rows else [[] for _ in names]
    kinds = [column_kind(c) for c in columns]
    widths = [max([encoded_width(v) for v in c] or [0]) for c in columns]
    out = bytearray(column_metadata(names, kinds, widths))
    for row in rows:
        out += row_token(row, kinds, widths)
    return bytes(out)


# ---------------------------------------------------------------------------------------------
# Statements

PARAM_MARK = re.compile(r"@P(\d+)\b")


def canonical(text):
    """The statement as the map keys it: the driver's @P1, @P2 ... written back as ?."""
    return PARAM_MARK.sub("?", text).strip().rstrip(";").strip()


def rewritten(text):
    text = re.sub(r"CAST\s*\((.*?)\s+AS\s+NVARCHAR\s*\(\s*MAX\s*\)\s*\)", r"CAST(\1 AS TEXT)", text,
                  flags=re.I | re.S)
    text = re.sub(r"\bN'", "'", text)
    top = re.match(r"(?is)^\s*SELECT\s+TOP\s*\(?\s*(\d+)\s*\)?\s+(.*)$", text)
    if top:
        text = "SELECT " + top.group(2).rstrip().rstrip(";") + " LIMIT " + top.group(1)
    text = re.sub(r"(?<=[\w\)\]'])\s*\+\s*(?=[A-Za-z_\['])", " || ", text)
    return text


# ---------------------------------------------------------------------------------------------
# Batches: the T-SQL the program sends in one request, statement by statement in SQLite terms.

BATCH_SPLIT = re.compile(r";\s*\n")
DECLARE = re.compile(r"(?is)^DECLARE\s+(.*)$")
ASSIGN = re.compile(r"(?is)^SELECT\s+(@\w+\s*=.*?)\s+(FROM\s.*)$")
SELECT_INTO = re.compile(r"(?is)^(SELECT\s.*?)\s+INTO\s+#(\w+)\s+(FROM\s.*)$")
NAME_MARK = re.compile(r"@(\w+)\b")


def is_batch(text):
    return len([part for part in BATCH_SPLIT.split(text) if part.strip()]) > 1


def declared_names(declarations):
    """'@A INT, @B NVARCHAR(MAX)' -> ['A', 'B']."""
    return [part.split()[0].lstrip("@") for part in (declarations or "").split(",") if part.strip()]


class BatchTranslator:
    """Turns one T-SQL statement of a batch into the SQLite statements that do the same. The
    batch's variables are held here and bound by name like its parameters."""

    def __init__(self, values):
        self.values = values

    @staticmethod
    def names(text):
        text = re.sub(r"#(\w+)\.", r"\1.", text)
        text = re.sub(r"#(\w+)", r"temp.\1", text)
        return rewritten(NAME_MARK.sub(r":\1", text))

    def translate(self, statement):
        """[(SQLite text, variables its row assigns or None)]"""
        declare = DECLARE.match(statement)
        if declare:
            for part in declare.group(1).split(","):
                self.values[part.split()[0].lstrip("@")] = None
            return []
        assign = ASSIGN.match(statement)
        if assign:
            pairs = [part.split("=", 1) for part in assign.group(1).split(",")]
            targets = [left.strip().lstrip("@") for left, _ in pairs]
            values = ", ".join(right.strip() for _, right in pairs)
            return [("SELECT %s %s" % (self.names(values), self.names(assign.group(2))), targets)]
        into = SELECT_INTO.match(statement)
        if into:
            return [("DROP TABLE IF EXISTS temp.%s" % into.group(2), None),
                    ("CREATE TEMP TABLE %s AS %s %s" % (into.group(2), self.names(into.group(1)),
                                                        self.names(into.group(3))), None)]
        return [(self.names(statement), None)]

    def run(self, db, sqlite, targets):
        cursor = db.execute(sqlite, self.values)
        if targets is None:
            return cursor
        # Like SELECT @A = ...: the last row read sets the variables; none leaves them.
        rows = cursor.fetchall()
        if rows:
            self.values.update(zip(targets, rows[-1]))
        return None


SERVER_VALUES = {
    "@@version": "Microsoft SQL Server 2019 (stand-in for tests)",
    "@@servername": "TDSSTANDIN",
    "@@spid": 51,
    "@@trancount": 0,
    "@@max_precision": 38,
    "@@textsize": 2147483647,
    "@@language": "us_english",
    "@@options": 0,
    "@@microsoftversion": 0x0F0007D0,
}


class Session:
    def __init__(self, server):
        self.server = server
        self.db = sqlite3.connect(server.options.database, isolation_level=None,
                                  check_same_thread=False)
        self.prepared = {}
        self.next_handle = 1

    def sqlite_text(self, text):
        key = canonical(text)
        mapped = self.server.statement_map.get(key)
        return mapped if mapped is not None else rewritten(PARAM_MARK.sub("?", text))

    def run(self, text, params, in_proc):
        """Tokens answering one statement: a result set or a count, then DONE(INPROC); and
        whether it failed."""
        tokens = bytearray(self.answer(text, params, in_proc))
        status = struct.unpack("<H", tokens[-12:-10])[0]
        if in_proc:
            # The procedure's own tokens follow: without DONE_MORE the driver stops reading here.
            tokens[-12:-10] = struct.pack("<H", status | DONE_MORE)
        return bytes(tokens), bool(status & DONE_ERROR)

    def run_batch(self, text, declarations, values, hold):
        """Tokens answering a batch statement by statement, as SQL Server runs it inside
        sp_executesql; and whether it failed. hold(statement) acts on the cues before each."""
        translator = BatchTranslator(dict(zip(declared_names(declarations), values)))
        nocount = False
        out = bytearray()
        temporary = set()
        try:
            for statement in (part.strip() for part in BATCH_SPLIT.split(text)):
                if not statement:
                    continue
                cue = hold(statement)
                if cue:
                    raise Held(bytes(out), drop=cue == "drop")
                if re.match(r"(?i)^SET\s+NOCOUNT\s+ON\b", statement):
                    nocount = True
                    out += done(TOKEN_DONEINPROC, DONE_MORE)
                    continue
                counted = 0 if nocount else DONE_COUNT
                try:
                    cursor = None
                    for sqlite, targets in translator.translate(statement):
                        self.server.log("batch statement: %r" % sqlite)
                        cursor = translator.run(self.db, sqlite, targets)
                        table = re.match(r"(?i)^CREATE TEMP TABLE (\w+)", sqlite)
                        if table:
                            temporary.add(table.group(1))
                    if cursor is None:
                        out += done(TOKEN_DONEINPROC, DONE_MORE | counted, 1)
                    elif cursor.description is not None:
                        rows = cursor.fetchall()
                        out += result_set([d[0] for d in cursor.description], rows)
                        out += done(TOKEN_DONEINPROC, DONE_MORE | counted, len(rows))
                    else:
                        out += done(TOKEN_DONEINPROC, DONE_MORE | counted, max(cursor.rowcount, 0))
                except (sqlite3.Error, ValueError, OverflowError) as failure:
                    # Like an unknown object, which ends the batch's scope.
                    out += error_token(208, "%s (statement: %s)" % (failure, statement))
                    out += done(TOKEN_DONEINPROC, DONE_MORE | DONE_ERROR)
                    return bytes(out), True
            return bytes(out), False
        finally:
            # Temporary tables end with the call that made them.
            for table in temporary:
                self.db.execute("DROP TABLE IF EXISTS temp.%s" % table)

    def answer(self, text, params, in_proc):
        token = TOKEN_DONEINPROC if in_proc else TOKEN_DONE
        stripped = text.strip()
        if not stripped:
            return done(token, 0)
        upper = stripped.upper()
        if re.match(r"^(SET|USE|BEGIN\s+TRAN|COMMIT|ROLLBACK|IF\s+@@TRANCOUNT|DBCC)\b", upper):
            return done(token, 0)
        simple = re.match(r"(?is)^SELECT\s+(@@\w+)\s*;?$", stripped)
        if simple:
            value = SERVER_VALUES.get(simple.group(1).lower(), 0)
            return result_set([""], [(value,)]) + done(token, DONE_COUNT, 1)
        try:
            cursor = self.db.execute(self.sqlite_text(stripped), params)
            if cursor.description is None:
                count = max(cursor.rowcount, 0)
                return done(token, DONE_COUNT, count)
            names = [d[0] for d in cursor.description]
            rows = cursor.fetchall()
            return result_set(names, rows) + done(token, DONE_COUNT, len(rows))
        except (sqlite3.Error, ValueError, OverflowError) as failure:
            return error_token(102, "%s (statement: %s)" % (failure, stripped)) + done(token, DONE_ERROR)


class Handler(socketserver.BaseRequestHandler):
    def setup(self):
        self.request.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        self.buffer = b""
        self.session = None

    def read_exact(self, n):
        while len(self.buffer) < n:
            chunk = self.request.recv(65536)
            if not chunk:
                raise Dropped()
            self.buffer += chunk
        data, self.buffer = self.buffer[:n], self.buffer[n:]
        return data

    def read_message(self):
        kind, payload = None, bytearray()
        while True:
            header = self.read_exact(8)
            kind = header[0]
            size = struct.unpack(">H", header[2:4])[0]
            payload += self.read_exact(size - 8)
            if header[1] & 0x01:
                return kind, bytes(payload)

    def send(self, payload, kind=REPLY, complete=True):
        """Sends a reply; an incomplete one leaves the message open (its last packet without
        the end-of-message flag), as a server does that is still working on the rest."""
        room = PACKET_SIZE - 8
        parts = [payload[i:i + room] for i in range(0, len(payload), room)] or [b""]
        out = bytearray()
        for number, part in enumerate(parts):
            last = number == len(parts) - 1 and complete
            out += struct.pack(">BBHHBB", kind, 1 if last else 0, len(part) + 8, 0, (number + 1) & 0xFF, 0)
            out += part
        self.request.sendall(bytes(out))

    def handle(self):
        try:
            while True:
                kind, payload = self.read_message()
                self.server.log("packet 0x%02X, %d bytes" % (kind, len(payload)))
                if kind == PRELOGIN:
                    self.send(self.prelogin_reply())
                elif kind == LOGIN7:
                    if not self.login(payload):
                        return
                elif kind in (SQL_BATCH, RPC, TRANSACTION):
                    self.statement(kind, payload)
                elif kind == ATTENTION:
                    if self.server.cue()[0] != "stall":
                        self.send(done(TOKEN_DONE, DONE_ATTN))
                else:
                    self.server.log("unknown packet type 0x%02X" % kind)
                    return
        except (Dropped, ConnectionError, OSError):
            pass
        except Exception as failure:  # a request the stand-in cannot parse: say so, then hang up
            self.server.log("failed: %r" % failure)
            raise
        finally:
            if self.session:
                self.session.db.close()

    def prelogin_reply(self):
        options = [(0x00, bytes([15, 0, 0x07, 0xD0, 0, 0])),  # version 15.0.2000
                   (0x01, b"\x02"),                             # ENCRYPT_NOT_SUP
                   (0x02, b"\x00"),
                   (0x03, b""),
                   (0x04, b"\x00")]
        offset = len(options) * 5 + 1
        head, body = bytearray(), bytearray()
        for token, value in options:
            head += struct.pack(">BHH", token, offset + len(body), len(value))
            body += value
        return bytes(head) + b"\xFF" + bytes(body)

    def login(self, payload):
        r = Reader(payload)

        def field(at):
            offset, length = struct.unpack("<HH", payload[at:at + 4])
            return payload[offset:offset + length * 2]

        user = field(40).decode("utf-16-le")
        password = bytes(((b ^ 0xA5) << 4 & 0xF0) | ((b ^ 0xA5) >> 4) for b in field(44)).decode("utf-16-le")
        database = field(68).decode("utf-16-le")
        options = self.server.options
        self.server.log("login user=%r database=%r tds=0x%08X" % (user, database, struct.unpack("<I", payload[4:8])[0]))
        r.take(0)
        if self.server.cue()[0] == "stall-login":
            self.server.log("holding the login")
            return True
        if password != options.password:
            self.server.log("wrong password: %r" % password)
        if self.server.cue()[0] == "refuse" or user != options.user or password != options.password:
            self.send(error_token(18456, "Login failed for user '%s'." % user, severity=14) + done(TOKEN_DONE, DONE_ERROR, command=0))
            return False
        if options.database_name and database and database.lower() != options.database_name.lower():
            self.send(error_token(4060, 'Cannot open database "%s" requested by the login. The login failed.' % database, severity=11)
                      + error_token(18456, "Login failed for user '%s'." % user, severity=14) + done(TOKEN_DONE, DONE_ERROR, command=0))
            return False
        self.session = Session(self.server)
        current = database or options.database_name or "master"
        ack_body = bytes([1]) + struct.pack(">I", TDS74) + bvarchar("Microsoft SQL Server") + bytes([15, 0, 0x07, 0xD0])
        reply = (env_change(1, bvarchar(current), bvarchar("master")) +
                 error_token(5701, "Changed database context to '%s'." % current, severity=0, token=0xAB) +
                 env_change(7, bytes([5]) + COLLATION, b"\x00") +
                 env_change(2, bvarchar("us_english"), bvarchar("")) +
                 struct.pack("<BH", 0xAD, len(ack_body)) + ack_body +
                 env_change(4, bvarchar(str(PACKET_SIZE)), bvarchar(str(PACKET_SIZE))) +
                 done(TOKEN_DONE, 0, command=0))
        self.send(reply)
        return True

    def statement(self, kind, payload):
        r = Reader(payload)
        r.take(r.u32() - 4)  # ALL_HEADERS
        if kind == TRANSACTION:
            self.send(done(TOKEN_DONE, 0))
            return
        if kind == SQL_BATCH:
            text = r.take(len(payload) - r.pos).decode("utf-16-le")
            self.server.log("batch: %r" % text)
            if self.hold(text):
                return
            self.send(self.session.run(text, [], in_proc=False)[0])
            return
        reply = bytearray()
        while not r.at_end():
            name, params = self.rpc_call(r)
            self.server.log("rpc %s %r" % (name, params))
            texts = [p for p in params if isinstance(p, str)]
            batch = name.split(".")[-1] == "sp_executesql" and is_batch(params[0] or "")
            if not batch and self.hold(" ".join(texts)):
                return
            try:
                reply += self.procedure(name, params)
            except Held as held:
                if reply + held.sent:
                    self.send(bytes(reply + held.sent), complete=False)
                if held.drop:
                    raise Dropped()
                return
            if not r.at_end() and r.data[r.pos] in (0x80, 0xFF):
                r.u8()
        self.send(bytes(reply))

    def rpc_call(self, r):
        length = r.u16()
        name = PROC_IDS.get(r.u16(), "?") if length == 0xFFFF else r.text(length)
        r.u16()  # option flags
        params = []
        while not r.at_end() and r.data[r.pos] not in (0x80, 0xFF):
            r.text(r.u8())  # parameter name
            r.u8()          # status
            params.append(read_typed_value(r))
        return name.lower(), params

    def hold(self, text):
        """Acts on the cue before a statement; True when the statement gets no answer."""
        cue = self.batch_hold(text)
        if cue == "drop":
            raise Dropped()
        return cue == "stall"

    def batch_hold(self, text):
        """The cue for a statement: "drop" when the socket closes before it, "stall" when it
        gets no answer, None when it is answered."""
        cue, argument = self.server.cue()
        names = argument and re.search(r"\b%s\b" % re.escape(argument), text, re.I)
        if cue == "drop" or (cue == "drop-table" and names):
            self.server.clear_cue()
            self.server.log("dropping at: %r" % text)
            return "drop"
        if cue == "drop-then-stall":
            self.server.set_cue("stall")
            self.server.log("dropping, then stalling, at: %r" % text)
            return "drop"
        if cue == "stall" or (cue == "stall-table" and names):
            self.server.log("holding: %r" % text)
            return "stall"
        return None

    def procedure(self, name, params):
        session = self.session
        name = name.split(".")[-1]
        if name == "sp_executesql":
            if is_batch(params[0] or ""):
                return self.proc_end(*session.run_batch(params[0], params[1], params[2:], self.batch_hold))
            return self.proc_end(*session.run(params[0] or "", params[2:], in_proc=True))
        if name in ("sp_prepare", "sp_prepexec"):
            # Parameters: @handle OUTPUT, @params, @stmt, then the values of sp_prepexec.
            handle = session.next_handle
            session.next_handle += 1
            session.prepared[handle] = params[2] or ""
            if name == "sp_prepare":
                return self.proc_end(b"", False, handle)
            return self.proc_end(*session.run(params[2] or "", params[3:], in_proc=True), handle)
        if name == "sp_execute":
            text = session.prepared.get(params[0])
            if text is None:
                return self.proc_end(error_token(8179, "Could not find prepared statement with handle %s." % params[0]) +
                                     done(TOKEN_DONEINPROC, DONE_ERROR), True)
            return self.proc_end(*session.run(text, params[1:], in_proc=True))
        if name == "sp_unprepare":
            session.prepared.pop(params[0] if params else None, None)
            return self.proc_end(b"", False)
        return error_token(2812, "Could not find stored procedure '%s'." % name) + done(TOKEN_DONEPROC, DONE_ERROR)

    @staticmethod
    def proc_end(body, failed, handle=None):
        out = body + struct.pack("<Bi", 0x79, 1 if failed else 0)  # RETURNSTATUS
        if handle is not None:
            out += (struct.pack("<BH", 0xAC, 0) + bvarchar("@handle") + b"\x01" +
                    struct.pack("<IH", 0, 0x0009) + bytes([0x26, 4]) + b"\x04" + struct.pack("<i", handle))
        return out + done(TOKEN_DONEPROC, DONE_ERROR if failed else 0, command=0xE0)


class Server(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = True

    def __init__(self, options):
        self.options = options
        self.statement_map = {}
        if options.map:
            with open(options.map, encoding="utf-8") as file:
                self.statement_map = {canonical(k): v for k, v in json.load(file).items()}
        self.lock = threading.Lock()
        self.cue_lock = threading.Lock()
        super().__init__(("127.0.0.1", options.port), Handler)

    def cue(self):
        if not self.options.cue:
            return "", ""
        try:
            with open(self.options.cue, encoding="utf-8") as file:
                words = file.read().split(None, 1)
        except OSError:
            return "", ""
        return (words[0].lower() if words else ""), (words[1].strip() if len(words) > 1 else "")

    def clear_cue(self):
        self.set_cue("")

    def set_cue(self, text):
        with self.cue_lock:
            temporary = self.options.cue + ".new"
            with open(temporary, "w", encoding="utf-8") as file:
                file.write(text)
            os.replace(temporary, self.options.cue)

    def log(self, text):
        if not self.options.log:
            return
        with self.lock, open(self.options.log, "a", encoding="utf-8") as file:
            print("[%s] %s" % (threading.current_thread().name, text), file=file)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--database", required=True, help="the SQLite file statements run on")
    parser.add_argument("--port", type=int, default=0, help="0 picks a free port")
    parser.add_argument("--user", default="sa")
    parser.add_argument("--password", default="")
    parser.add_argument("--database-name", default="", help="refuse logins asking for another database")
    parser.add_argument("--map", help="JSON object: SQL Server statement text -> SQLite text")
    parser.add_argument("--cue", help="file read before every login and statement")
    parser.add_argument("--exit-with-stdin", action="store_true",
                        help="end when standard input closes, as it does when the test dies")
    parser.add_argument("--log", help="append a line per request to this file")
    options = parser.parse_args()
    server = Server(options)
    print("LISTENING %d" % server.server_address[1], flush=True)
    if options.exit_with_stdin:
        threading.Thread(target=lambda: (sys.stdin.read(), os._exit(0)), daemon=True).start()
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
