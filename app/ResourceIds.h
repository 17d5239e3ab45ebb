#pragma once
// Resource numbers shared by the .rc files and the code (also read by the resource compiler).

#define IDI_QUILLMEND 1
#define IDB_PATCHGLYPH 101
#define IDB_FILEIMAGES 102
