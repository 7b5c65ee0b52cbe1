# The layers that never include or link Qt: plain C++ that tests without a GUI. A target of this
# list that reaches a Qt target, directly or through any library it links, fails the configure.
# A target not in this tree (not built yet, or left out of the fuzz tree) has nothing to check.
set(KAVIO_QT_FREE_TARGETS
  gateway_core gateway_oscar gateway_msn gateway_yahoo trelink trelink_exports
  cdcdll platform_dialogs platform_win32 platform_registry platform_tabledb platform_zip
  platform_zip_common platform_zip_archive client_core_password
  platform_mail platform_mail_text platform_mail_transport platform_ping
  client_util client_core client_backup_units)

# Every library name <target> links, through its own and its interface links, once each.
function(_kavio_collect_links target out)
  set(seen ${${out}})
  set(pending ${target})
  while(pending)
    list(POP_FRONT pending current)
    if(NOT TARGET ${current})
      continue()
    endif()
    get_target_property(aliased ${current} ALIASED_TARGET)
    if(aliased)
      set(current ${aliased})
    endif()
    set(links)
    get_target_property(type ${current} TYPE)
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(direct ${current} LINK_LIBRARIES)
      if(direct)
        list(APPEND links ${direct})
      endif()
    endif()
    get_target_property(iface ${current} INTERFACE_LINK_LIBRARIES)
    if(iface)
      list(APPEND links ${iface})
    endif()
    foreach(link IN LISTS links)
      # $<LINK_ONLY:X> and the like: the name inside counts all the same.
      string(REGEX REPLACE "^\\$<[A-Z_]+:(.*)>$" "\\1" link "${link}")
      if(link STREQUAL "" OR link IN_LIST seen)
        continue()
      endif()
      list(APPEND seen ${link})
      list(APPEND pending ${link})
    endforeach()
  endwhile()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

# _kavio_forbid_links(targets patterns why): fails the configure when one of the targets reaches
# a library whose name matches one of the patterns.
function(_kavio_forbid_links targets patterns why)
  foreach(target IN LISTS targets)
    if(NOT TARGET ${target})
      continue()
    endif()
    set(links)
    _kavio_collect_links(${target} links)
    foreach(link IN LISTS links)
      foreach(pattern IN LISTS patterns)
        if(link MATCHES "${pattern}")
          message(FATAL_ERROR "${target} reaches ${link}, but ${why}")
        endif()
      endforeach()
    endforeach()
  endforeach()
endfunction()

# Fails the configure when a Qt-free target reaches Qt. Call once every folder is added.
function(kavio_check_qt_free)
  _kavio_forbid_links("${KAVIO_QT_FREE_TARGETS}" "^Qt[0-9]*::;(^|/)libQt[0-9]"
    "it is a Qt-free layer: gateway, engine, platform layers without Qt, client/util and client/core never include or link Qt.")
endfunction()

# What the modules (kavio_module) carry: libraries the programs load only with the first mail,
# the first sound, the first archive or the first password record. The programs, and the
# libraries that load the modules, never link them.
set(KAVIO_MODULE_CARRIED "^CURL::" "(^|/)libcurl" "^Qt[0-9]*::Multimedia" "(^|/)libQt[0-9]*Multimedia"
    "^PkgConfig::LIBZIP" "(^|/)libzip" "^BZip2::" "(^|/)libbz2" "^OpenSSL::" "(^|/)lib(crypto|ssl)[.]")
set(KAVIO_MODULE_LOADERS platform_mail platform_vcl platform_zip client_util client_core client_ui
    kavio5 KAVBackup)

# Fails the configure when a program reaches what only a module may link. Call with the above.
function(kavio_check_modules)
  _kavio_forbid_links("${KAVIO_MODULE_LOADERS}" "${KAVIO_MODULE_CARRIED}"
    "only a module loaded on first use (platform/mail/transport, platform/vcl/sound, platform/zip/archive, client/core/password) links it.")
endfunction()
