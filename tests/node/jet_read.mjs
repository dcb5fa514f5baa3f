// Reads an Access database with mdb-reader and prints it as JSON:
//   node jet_read.mjs FILE [PASSWORD]
// Output: {password, creationDate, tables: {name: {rowCount, columns: [{name,type,size}], rows: [...]}}}
// Binary values are printed as lower-case hex, dates as ISO strings (UTC of the
// JavaScript Date mdb-reader builds).
import MDBReader from "mdb-reader";
import { readFileSync } from "fs";

const [file, password] = process.argv.slice(2);
const reader = new MDBReader(readFileSync(file), password ? { password } : undefined);
const out = {
  password: reader.getPassword(),
  creationDate: reader.getCreationDate() ? reader.getCreationDate().toISOString() : null,
  tables: {},
};
for (const name of reader.getTableNames()) {
  const t = reader.getTable(name);
  out.tables[name] = {
    rowCount: t.rowCount,
    columns: t.getColumns().map((c) => ({ name: c.name, type: c.type, size: c.size })),
    rows: t.getData().map((row) =>
      Object.fromEntries(
        Object.entries(row).map(([k, v]) => [
          k,
          v instanceof Uint8Array ? Buffer.from(v).toString("hex") : v instanceof Date ? v.toISOString() : v,
        ])
      )
    ),
  };
}
process.stdout.write(JSON.stringify(out) + "\n");
