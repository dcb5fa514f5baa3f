// Stand-in until platform/winapi implements its code page functions.
namespace winapi {
int AnsiCodePage() { return 1252; }
}  // namespace winapi
