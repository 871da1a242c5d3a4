# Run by CPack after it made the .deb: each member of the ar archive (debian-binary,
# control.tar.gz, data.tar.gz) is written with mode 0644, as dpkg-deb writes it.
# CPack takes the modes from the files it wrote, so that a umask of 077 would make
# them 0600. Only the mode field of each member's header changes, in place.
cmake_minimum_required(VERSION 3.25)

# _normalise_member_modes(DEB): an ar archive is "!<arch>\n" and then its members,
# each a header of 60 bytes (name 16, time 12, owner 6, group 6, mode 8, size 10,
# "`\n") and its bytes, padded to an even count.
function(_normalise_member_modes deb)
  file(SIZE ${deb} size)
  set(at 8)
  while(at LESS size)
    file(READ ${deb} header OFFSET ${at} LIMIT 60)
    string(LENGTH "${header}" length)
    if(NOT length EQUAL 60 OR NOT header MATCHES "`\n$")
      message(FATAL_ERROR "${deb}: no ar member header at byte ${at}")
    endif()
    string(SUBSTRING "${header}" 48 10 member_size)
    string(STRIP "${member_size}" member_size)
    string(SUBSTRING "${header}" 40 8 mode)
    if(NOT mode STREQUAL "100644  ")
      math(EXPR mode_at "${at} + 40")
      execute_process(COMMAND printf "100644  "
        COMMAND dd of=${deb} bs=1 seek=${mode_at} conv=notrunc status=none
        RESULT_VARIABLE status)
      if(NOT status EQUAL 0)
        message(FATAL_ERROR "${deb}: the mode of the member at byte ${at} could not be written")
      endif()
    endif()
    math(EXPR at "${at} + 60 + ${member_size} + ${member_size} % 2")
  endwhile()
endfunction()

foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(package MATCHES "\\.deb$")
    _normalise_member_modes(${package})
  endif()
endforeach()
