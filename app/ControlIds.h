#pragma once
// The identifiers of the main window's controls: the window creates its controls with them, and
// whatever drives the window from outside (the test driver, a screen reader's script) finds them
// by them. A header of their own, so that a driver needs nothing else of the window.

// None is IDOK or IDCANCEL, which the dialog keys send to the window.
enum MainControlId : int {
    IdGroupBox1 = 101,
    IdLabel1 = 102,
    IdBitBtn1 = 103,
    IdPanel1 = 104,
    IdListView1 = 105,
    IdMemo1 = 106,
};
