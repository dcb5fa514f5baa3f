// Prints one table of an Access database as read by mdb-reader, in an exact
// line format the jet interop tests compare with:
//   node jet_rows.mjs FILE TABLE [PASSWORD]
// Lines: "password <hex of UTF-8 or null>", "rowCount N", "column NAME TYPE SIZE" per
// column, then "row F1\tF2..." per row. Fields: \N for null; booleans true/false;
// integer types as decimal; float/double as the hex of the little-endian IEEE
// double; currency as mdb-reader's string; dates as milliseconds since 1970
// (Date.getTime()); text, memo, binary and OLE as lower-case hex (text: UTF-8).
import MDBReader from "mdb-reader";
import { readFileSync } from "fs";

const [file, table, password] = process.argv.slice(2);
const reader = new MDBReader(readFileSync(file), password ? { password } : undefined);
const hex = (b) => Buffer.from(b).toString("hex");
const pw = reader.getPassword();
const lines = [`password ${pw === null ? "null" : hex(Buffer.from(pw, "utf8"))}`];
if (table) {
  const t = reader.getTable(table);
  const cols = t.getColumns();
  lines.push(`rowCount ${t.rowCount}`);
  for (const c of cols) lines.push(`column ${hex(Buffer.from(c.name, "utf8"))} ${c.type} ${c.size}`);
  for (const row of t.getData()) {
    const f = cols.map((c) => {
      const v = row[c.name];
      if (v === null || v === undefined) return "\\N";
      switch (c.type) {
        case "boolean":
          return v ? "true" : "false";
        case "float":
        case "double": {
          const b = Buffer.alloc(8);
          b.writeDoubleLE(v);
          return hex(b);
        }
        case "datetime":
          return String(v.getTime());
        case "text":
        case "memo":
          return hex(Buffer.from(v, "utf8"));
        case "binary":
        case "ole":
          return hex(v);
        default:
          return String(v);
      }
    });
    lines.push(`row ${f.join("\t")}`);
  }
} else {
  for (const name of reader.getTableNames()) lines.push(`table ${hex(Buffer.from(name, "utf8"))}`);
}
process.stdout.write(lines.join("\n") + "\n");
