#include "text/Errors.h"

EFOpenError::EFOpenError(const std::string& fullPath, const std::string& systemText)
    : QuillmendError("Datei " + fullPath +
                     " kann nicht ge\xF6"
                     "ffnet werden. " +
                     systemText) {}

EFCreateError::EFCreateError(const std::string& fullPath, const std::string& systemText,
                             unsigned long systemCode)
    : QuillmendError("Datei \"" + fullPath + "\" kann nicht erstellt werden. " + systemText),
      systemCode_(systemCode) {}

EWriteError::EWriteError() : QuillmendError("Stream-Schreibfehler") {}

EStringListError::EStringListError(int index)
    : QuillmendError("Listenindex \xFC"
                     "berschreitet das Maximum (" +
                     std::to_string(index) + ")") {}
