// A library under libxlsxwriter's file name that holds none of its functions:
// what SHEETCONV finds when LD_LIBRARY_PATH leads it to the wrong library.
extern "C" int kz_stand_in_xlsxwriter() { return 0; }
