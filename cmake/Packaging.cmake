# The zip we ship: the 32-bit window program, its console companion, the user's README (its version
# line from project()), the licence, the notices of the runtime linked into both, what built them
# (TOOLCHAIN.txt) and the sums of its files (SHA256SUMS.txt); SHA256SUMS for the zip beside it.
# cmake/package-zip.py makes it rather than CPack, whose zips carry the times of the build folder's
# files: the same commit built with the same toolchain gives the same bytes in any folder at any
# time. `cmake --build --preset win32 --target package` builds the two programs (not the tests) and
# makes the zip anew each time, since a new commit changes it without changing a file.
if(WIN32 AND TARGET quillmend)
    # Debian's own Python before any other on the PATH: its version and zlib's are recorded below.
    find_program(QUILLMEND_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH)
    find_program(QUILLMEND_PYTHON python3 REQUIRED)
    if(CMAKE_SIZEOF_VOID_P EQUAL 4)
        set(system win32)
    else()
        set(system win64)
    endif()
    # The zip keeps its three-part name; the fourth number is the resources'.
    set(QUILLMEND_ZIP
        Quillmend-${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}-${system}.zip)
    # The Debian packages whose versions shape the bytes: the compilers with the runtime they link
    # in, binutils, the mingw-w64 headers and libraries; CMake, which writes the command lines; and
    # Python with zlib, which make the zip.
    string(REPLACE "_" "-" arch ${CMAKE_SYSTEM_PROCESSOR})
    set(packages gcc-mingw-w64-${arch}-posix g++-mingw-w64-${arch}-posix binutils-mingw-w64-${arch}
                 mingw-w64-${arch}-dev mingw-w64-common cmake python3 zlib1g)
    # A build folder configured when CPack made the zip still has its configuration, which makes
    # CMake keep the name "package" for CPack.
    file(REMOVE ${CMAKE_BINARY_DIR}/CPackConfig.cmake ${CMAKE_BINARY_DIR}/CPackSourceConfig.cmake)
    add_custom_target(package
        COMMAND ${QUILLMEND_PYTHON} ${CMAKE_SOURCE_DIR}/cmake/package-zip.py
                --zip ${CMAKE_BINARY_DIR}/${QUILLMEND_ZIP} --sums ${CMAKE_BINARY_DIR}/SHA256SUMS
                --version ${PROJECT_VERSION} --system ${system} --triple ${QUILLMEND_MINGW_TRIPLE}
                --source-dir ${CMAKE_SOURCE_DIR} --readme ${CMAKE_SOURCE_DIR}/docs/user/README.txt
                --file quillmend.exe=$<TARGET_FILE:quillmend>
                --file quillmend-cli.exe=$<TARGET_FILE:quillmend-cli>
                --file LICENSE.txt=${CMAKE_SOURCE_DIR}/LICENSE
                --file THIRD-PARTY-NOTICES.txt=${CMAKE_SOURCE_DIR}/THIRD-PARTY-NOTICES.txt
                --packages ${packages}
        COMMENT "The zip ${QUILLMEND_ZIP} and its SHA256SUMS"
        VERBATIM)
    add_dependencies(package quillmend quillmend-cli)
endif()
