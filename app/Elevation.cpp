#include "app/Elevation.h"

bool OfferElevation(unsigned long createErrorCode, ElevationServices& elevation, PatchView& view) {
    if (createErrorCode != AccessDeniedCode || elevation.State() != ElevationState::NotElevated)
        return false;
    if (!view.ConfirmYesNo(ElevationQuestion))
        return false;
    if (elevation.StartElevatedCopy() == ElevatedStart::Started)
        return true;
    view.SetStatus(ElevationCancelledStatus);
    return false;
}
