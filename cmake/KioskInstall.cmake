# Install layout and packages. The resources land beside the executables, where the resource
# lookup finds them ("style.qss", "DTLang.json" at the top, "img/", "fonts/"):
#   Debian:  /usr/lib/brindlow-kiosk/{kiosk,kiosk-config,resources}, started as brindlow-kiosk
#            from /usr/bin or the desktop menu; kiosk-config in /usr/bin too.
#   Windows: one flat folder with the executables, Qt's and the compiler's DLLs, Qt's plugins in
#            their own folders, the resources and README-Windows.txt.
# `cpack -G DEB` (Debian) and `cpack -G ZIP` (Windows cross build) pack that layout.

if(WIN32)
  set(KIOSK_INSTALL_DIR .)
else()
  set(KIOSK_INSTALL_DIR lib/brindlow-kiosk)
endif()

install(TARGETS kiosk kiosk-config RUNTIME DESTINATION ${KIOSK_INSTALL_DIR} COMPONENT kiosk)

set(resources_dir ${CMAKE_BINARY_DIR}/bin)
install(FILES ${resources_dir}/style.qss ${resources_dir}/DTLang.json
  DESTINATION ${KIOSK_INSTALL_DIR} COMPONENT kiosk)
install(FILES ${resources_dir}/img/bg.jpg ${resources_dir}/img/logo.png
  DESTINATION ${KIOSK_INSTALL_DIR}/img COMPONENT kiosk)
install(DIRECTORY ${resources_dir}/fonts/ DESTINATION ${KIOSK_INSTALL_DIR}/fonts COMPONENT kiosk)

if(WIN32)
  install(FILES ${PROJECT_SOURCE_DIR}/docs/README-Windows.txt ${PROJECT_SOURCE_DIR}/resources/windows/start-kiosk.ps1
    DESTINATION . COMPONENT kiosk)

  # What the executables load: Qt's libraries and the plugins the kiosk uses (the Windows
  # platform, the native style, JPEG for the background, Schannel for HTTPS), OpenSSL's
  # libcrypto, zint, and the compiler's own runtime.
  foreach(module Core Gui Widgets Network)
    install(FILES $<TARGET_FILE:Qt6::${module}> DESTINATION . COMPONENT kiosk)
  endforeach()
  set(plugins
    QWindowsIntegrationPlugin=platforms
    QWindowsVistaStylePlugin=styles
    QJpegPlugin=imageformats
    QICOPlugin=imageformats
    QSchannelBackendPlugin=tls)
  foreach(entry ${plugins})
    string(REPLACE "=" ";" pair ${entry})
    list(GET pair 0 plugin)
    list(GET pair 1 folder)
    if(TARGET Qt6::${plugin})
      install(FILES $<TARGET_FILE:Qt6::${plugin}> DESTINATION ${folder} COMPONENT kiosk)
    endif()
  endforeach()

  file(GLOB prefix_dlls ${KIOSK_WINDOWS_PREFIX}/bin/libcrypto-*.dll ${KIOSK_WINDOWS_PREFIX}/bin/*zint*.dll)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-libgcc-file-name
    OUTPUT_VARIABLE libgcc_file OUTPUT_STRIP_TRAILING_WHITESPACE)
  get_filename_component(gcc_dir ${libgcc_file} DIRECTORY)
  find_file(KIOSK_WINPTHREAD_DLL libwinpthread-1.dll PATHS /usr/x86_64-w64-mingw32/lib
    NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
  set(runtime_dlls ${prefix_dlls} ${gcc_dir}/libstdc++-6.dll ${gcc_dir}/libgcc_s_seh-1.dll ${KIOSK_WINPTHREAD_DLL})
  foreach(dll ${runtime_dlls})
    if(NOT EXISTS ${dll})
      message(FATAL_ERROR "A DLL the kiosk needs is missing: ${dll}")
    endif()
  endforeach()
  install(FILES ${runtime_dlls} DESTINATION . COMPONENT kiosk)
  # The DLLs come with their symbols (the compiler's runtime is mostly debugging information):
  # the installed copies are stripped, as the executables are.
  if(CMAKE_STRIP)
    install(CODE "
      file(GLOB_RECURSE installed_dlls \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/*.dll\")
      foreach(dll \${installed_dlls})
        execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-unneeded \"\${dll}\" RESULT_VARIABLE stripped)
        if(NOT stripped EQUAL 0)
          message(FATAL_ERROR \"Cannot strip \${dll}\")
        endif()
      endforeach()"
      COMPONENT kiosk)
  endif()
else()
  # brindlow-kiosk and kiosk-config on the PATH. The links are relative, and the kiosk finds its
  # resources beside the executable the link resolves to.
  foreach(link brindlow-kiosk=kiosk kiosk-config=kiosk-config)
    string(REPLACE "=" ";" pair ${link})
    list(GET pair 0 name)
    list(GET pair 1 target)
    install(CODE "
      set(bin_dir \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin\")
      file(MAKE_DIRECTORY \"\${bin_dir}\")
      file(CREATE_LINK \"../${KIOSK_INSTALL_DIR}/${target}\" \"\${bin_dir}/${name}\" SYMBOLIC)
      message(STATUS \"Installing: \${bin_dir}/${name} -> ../${KIOSK_INSTALL_DIR}/${target}\")"
      COMPONENT kiosk)
  endforeach()
  install(FILES ${PROJECT_SOURCE_DIR}/resources/brindlow-kiosk.desktop
    DESTINATION share/applications COMPONENT kiosk)
  install(FILES ${resources_dir}/img/logo.png DESTINATION share/pixmaps
    RENAME brindlow-kiosk.png COMPONENT kiosk)
  # Started in the kiosk user's graphical session and again after a crash (docs/deployment.md).
  install(FILES ${PROJECT_SOURCE_DIR}/resources/brindlow-kiosk.service
    DESTINATION lib/systemd/user COMPONENT kiosk)
  install(FILES ${PROJECT_SOURCE_DIR}/resources/copyright
    DESTINATION share/doc/brindlow-kiosk COMPONENT kiosk)
endif()

set(CPACK_PACKAGE_NAME brindlow-kiosk)
set(CPACK_PACKAGE_VENDOR "Brindlow")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Brindlow Drugs self-service check-in kiosk")
set(CPACK_PACKAGE_CONTACT "Brindlow store IT <store-it@brindlow.example>")
set(CPACK_STRIP_FILES ON)
set(CPACK_COMPONENTS_ALL kiosk)
set(CPACK_ARCHIVE_COMPONENT_INSTALL OFF)
if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME brindlow-kiosk-${PROJECT_VERSION}-windows-x64)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION misc)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Brindlow store IT <store-it@brindlow.example>")
  # The libraries the executables link (Qt, unixODBC, OpenSSL, spdlog, zint), found by
  # dpkg-shlibdeps.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  if(TARGET Qt6::TextToSpeech)
    # Loaded at run time, so not found by dpkg-shlibdeps: the engine and the voices the audio
    # guidance speaks with.
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-speech-speechd-plugin, speech-dispatcher, speech-dispatcher-espeak-ng")
  endif()
endif()
include(CPack)
