// Prints what SheetJS (npm xlsx) reads from a worksheet file, one cell a line:
//   cell <row> <col> <type> <value>
// type is SheetJS's (s text, n number, b boolean); CR and LF in text are
// escaped as \r and \n. Exit code 2 when the file cannot be read.
// usage: NODE_PATH=<node_modules holding xlsx> node sheetjs_cells.js FILE.xls
const XLSX = require('xlsx');
let wb;
try {
  wb = XLSX.readFile(process.argv[2], { cellDates: false });
} catch (e) {
  console.log('open failed: ' + e.message);
  process.exit(2);
}
const ws = wb.Sheets[wb.SheetNames[0]];
if (!ws) {
  console.log('open failed: no sheet');
  process.exit(2);
}
const range = XLSX.utils.decode_range(ws['!ref'] || 'A1');
for (let r = range.s.r; r <= range.e.r; ++r) {
  for (let c = range.s.c; c <= range.e.c; ++c) {
    const cell = ws[XLSX.utils.encode_cell({ r, c })];
    if (!cell || cell.t === 'z') continue;
    const v = String(cell.v).replace(/\\/g, '\\\\').replace(/\r/g, '\\r').replace(/\n/g, '\\n');
    console.log(`cell ${r} ${c} ${cell.t} ${v}`);
  }
}
