// Locating, applying and removing the change on arbitrary texts. With _GLIBCXX_ASSERTIONS any read
// outside the list aborts.
#include "patch/PatchSite.h"
#include "text/LineFormat.h"
#include <cstdint>
#include <cstdio>
#include <cstdlib>

static void Check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "property failed: %s\n", what);
        std::abort();
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const LineList loaded = ParseLines(std::string(reinterpret_cast<const char*>(data), size));
    const PatchSite site = LocatePatchSite(loaded);
    if (site.HeaderLine == -1)
        Check(site.EndLine == -1, "closing line without header");
    if (site.State == PatchState::Unconfirmed)
        return 0;
    Check(0 <= site.HeaderLine && site.HeaderLine < site.EndLine &&
              site.EndLine < loaded.LineCount(),
          "site outside the list");

    LineList edited = loaded;
    if (site.State == PatchState::NotPatched) {
        ApplyPatch(edited, site);
        Check(LocatePatchSite(edited) ==
                  PatchSite{site.HeaderLine, site.EndLine, PatchState::Patched},
              "apply then locate is not Patched at the same lines");
        RemovePatch(edited, site);
        Check(LocatePatchSite(edited) ==
                  PatchSite{site.HeaderLine, site.EndLine, PatchState::NotPatched},
              "remove after apply is not NotPatched");
    } else {
        RemovePatch(edited, site);
        const PatchSite after = LocatePatchSite(edited);
        Check(after.HeaderLine == site.HeaderLine && after.EndLine == site.EndLine &&
                  after.State != PatchState::Patched,
              "remove then locate still Patched or moved");
    }
    Check(edited.LineCount() == loaded.LineCount(), "an edit changed the number of lines");
    for (int i = 0; i < loaded.LineCount(); ++i)
        if (i != site.EndLine - 1)
            Check(edited.LineAt(i) == loaded.LineAt(i), "an edit changed another line");
    return 0;
}
