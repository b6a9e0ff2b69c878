#!/usr/bin/python3
"""Independent readers and writer for the table engine's tests (python3-dbf,
python3-dbfread).

  dbf_crosscheck.py read  <table.dbf> <codepage>
      prints the table: one line "NAME TYPE LENGTH DECIMALS" per field, a
      line "--", then one line per record: the deletion mark ("*" or "-")
      and the values, separated by tabs; texts with backslash, tab, CR and
      LF escaped, numbers with the field's decimals, dates as YYYYMMDD (empty
      for none), logicals as T or F. Output is in the given code page.

  dbf_crosscheck.py write <table.dbf> <codepage> memo|plain
      creates a table with fixed content for the engine to read.

  dbf_crosscheck.py values dbf|dbfread <table> <field>...
      prints the named fields of every live record, one line per record,
      the values separated by tabs (texts without trailing blanks, escaped as
      above), read by python3-dbf or python3-dbfread without a code page
      named: each reader takes it from the table. Output is UTF-8.

Exit status 3 when the reader's module is missing (the test then skips).
"""
import datetime
import sys

try:
    import dbf
except ImportError:
    sys.exit(3)


def escape(text):
    return (text.replace("\\", "\\\\").replace("\t", "\\t")
            .replace("\r", "\\r").replace("\n", "\\n"))


def render(value, kind, decimals):
    if kind in ("C", "M"):
        return escape(value or "")
    if kind == "N":
        return "%.*f" % (decimals, value or 0)
    if kind == "D":
        return value.strftime("%Y%m%d") if value else ""
    if kind == "L":
        return "T" if value else "F"
    raise ValueError("unexpected field type " + kind)


def read(path, codepage):
    table = dbf.Table(path, codepage=codepage)
    table.open(mode=dbf.READ_ONLY)
    lines = []
    info = []
    for name in table.field_names:
        kind, length, decimals, _ = table.field_info(name)
        kind = chr(kind) if isinstance(kind, int) else str(kind)
        info.append((name, kind, decimals))
        lines.append("%s %s %d %d" % (name.upper(), kind, length, decimals))
    lines.append("--")
    for record in table:
        values = [render(record[name], kind, decimals) for name, kind, decimals in info]
        lines.append("\t".join(["*" if dbf.is_deleted(record) else "-"] + values))
    table.close()
    sys.stdout.buffer.write(("\n".join(lines) + "\n").encode(codepage))


def write(path, codepage, variant):
    if variant == "memo":
        layout = "name C(10); betrag N(10,2); datum D; ok L; notiz M"
        rows = [
            ("Ärger", 1234.5, datetime.date(2024, 5, 17), True, "Zeile 1\r\nZeile 2 öäüß"),
            ("", -0.5, None, False, ""),
            ("x" * 10, 0, datetime.date(1999, 12, 31), True, "§" * 3 + "m" * 1500),
        ]
    else:
        layout = "hnr N(5,0); name C(12); datum D; ok L"
        rows = [
            (42, "Straße", datetime.date(2000, 2, 29), False),
            (-7, "", None, True),
        ]
    table = dbf.Table(path, layout, codepage=codepage, dbf_type="db3")
    table.open(mode=dbf.READ_WRITE)
    for row in rows:
        table.append(row)
    dbf.delete(table[len(table) - 1])
    table.close()


def values(reader, path, fields):
    rows = []
    if reader == "dbf":
        table = dbf.Table(path)
        table.open(mode=dbf.READ_ONLY)
        for record in table:
            if not dbf.is_deleted(record):
                rows.append([record[name.lower()] for name in fields])
        table.close()
    else:
        try:
            import dbfread
        except ImportError:
            sys.exit(3)
        for record in dbfread.DBF(path):
            rows.append([record[name.upper()] for name in fields])
    lines = ["\t".join(escape((value or "").rstrip()) for value in row) for row in rows]
    sys.stdout.buffer.write("".join(line + "\n" for line in lines).encode("utf-8"))


def main(args):
    if len(args) == 3 and args[0] == "read":
        read(args[1], args[2])
    elif len(args) == 4 and args[0] == "write":
        write(args[1], args[2], args[3])
    elif len(args) >= 4 and args[0] == "values" and args[1] in ("dbf", "dbfread"):
        values(args[1], args[2], args[3:])
    else:
        sys.stderr.write(__doc__)
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
