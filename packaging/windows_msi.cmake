# The Windows installers, batchkit-VERSION-windows-x86_64.msi and, from a 32-bit build,
# batchkit-VERSION-windows-x86.msi, made with wixl and msibuild (msitools) from a staged
# install tree, the same tree the ZIP is made of, so the two hold the same programs and
# documents:
#   bin\ of the tree goes to Program Files\batchkit\bin (the 32-bit Program Files for
#   the 32-bit installer), every other file beside it as in the tree (doc\, the
#   licence), and the installer adds that bin folder to the system PATH and takes it
#   out again on removal.
#
# Run by CPack after it made the ZIP (CPACK_TEMPORARY_DIRECTORY still holds the
# staged tree), or on its own:
#   cmake -DSTAGE=dir -DVERSION=x.y.z -DOUTPUT=file.msi [-DARCH=x86_64|x86] [-DWIXL=wixl]
#         [-DMSIBUILD=msibuild] -P windows_msi.cmake
#
# A per-machine installation: Windows Installer writes the PATH entry into the system
# environment, which needs administrator rights; users without them take the ZIP.
cmake_minimum_required(VERSION 3.25)

set(BATCHKIT_MANUFACTURER "batchkit authors")
set(BATCHKIT_COMMENTS "Small command-line programs for batch scripts")

# _msi_architecture(ARCH): what differs between the 64-bit installer (x86_64) and the
# 32-bit one (x86), in variables msi_*. Each has an upgrade code of its own, fixed
# for the life of the product: every version of batchkit upgrades every earlier one
# of its architecture because they share it, and it names the space of the other
# GUIDs of that installer, so that no product or component of one is the other's.
# The 64-bit installer's is the one it always had.
function(_msi_architecture arch)
  if(arch STREQUAL "x86_64")
    set(msi_upgrade_code FA1AE3D8-D612-4356-87AF-67297F17BB91)
    set(msi_product_name "batchkit")
    set(msi_wixl_arch x64)
    set(msi_template "x64;1033")
    set(msi_win64 yes)
    set(msi_program_files ProgramFiles64Folder)
    set(msi_condition "VersionNT64 &gt;= 601")
    set(msi_refusal "batchkit needs 64-bit Windows 7 or later.")
  elseif(arch STREQUAL "x86")
    set(msi_upgrade_code 234EBD62-8592-4A6C-A660-51677B63B4AB)
    set(msi_product_name "batchkit (32-bit)")
    set(msi_wixl_arch x86)
    set(msi_template "Intel;1033")
    set(msi_win64 no)
    set(msi_program_files ProgramFilesFolder)
    set(msi_condition "VersionNT &gt;= 601")
    set(msi_refusal "batchkit needs Windows 7 or later.")
  else()
    message(FATAL_ERROR "no Windows installer for the architecture '${arch}' (x86_64 or x86)")
  endif()
  foreach(name upgrade_code product_name wixl_arch template win64 program_files condition refusal)
    set(msi_${name} "${msi_${name}}" PARENT_SCOPE)
  endforeach()
endfunction()

# _msi_guid(NAME OUT): a GUID made from NAME, the same for the same NAME in every build
# of the installer of one architecture.
function(_msi_guid name out)
  string(UUID guid NAMESPACE ${msi_upgrade_code} NAME "${name}" TYPE SHA1 UPPER)
  set(${out} ${guid} PARENT_SCOPE)
endfunction()

# _msi_id(PREFIX PATH OUT): an MSI identifier for PATH (letters, digits, _ and . only).
function(_msi_id prefix path out)
  string(MAKE_C_IDENTIFIER "${path}" id)
  string(LENGTH "${prefix}${id}" length)
  if(length GREATER 72)
    string(SHA1 hash "${path}")
    string(SUBSTRING ${hash} 0 16 hash)
    set(id ${hash})
  endif()
  set(${out} "${prefix}${id}" PARENT_SCOPE)
endfunction()

function(_xml_text text out)
  string(REPLACE "&" "&amp;" text "${text}")
  string(REPLACE "<" "&lt;" text "${text}")
  string(REPLACE "\"" "&quot;" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# _msi_folder(STAGE DIR XML REFS): appends to XML the components of the files of DIR
# (a folder of the tree, "" for its top) and then a <Directory> for each folder in it,
# and to REFS each component's reference. Sources are named relative to STAGE.
function(_msi_folder stage dir xml_var refs_var)
  set(xml "${${xml_var}}")
  set(refs "${${refs_var}}")
  if(dir STREQUAL "")
    set(prefix "")
  else()
    set(prefix "${dir}/")
  endif()
  file(GLOB entries LIST_DIRECTORIES true RELATIVE ${stage} "${stage}/${prefix}*")
  list(SORT entries)
  set(folders "")
  foreach(entry IN LISTS entries)
    if(IS_DIRECTORY ${stage}/${entry})
      list(APPEND folders ${entry})
      continue()
    endif()
    get_filename_component(name "${entry}" NAME)
    _msi_id(c_ "${entry}" component)
    _msi_id(f_ "${entry}" file)
    _msi_guid("file ${entry}" guid)
    _xml_text("${name}" name)
    _xml_text("${entry}" source)
    string(APPEND xml "<Component Id=\"${component}\" Guid=\"${guid}\" Win64=\"${msi_win64}\">"
      "<File Id=\"${file}\" Name=\"${name}\" Source=\"${source}\" KeyPath=\"yes\"/>"
      "</Component>\n")
    string(APPEND refs "<ComponentRef Id=\"${component}\"/>\n")
  endforeach()
  foreach(folder IN LISTS folders)
    get_filename_component(name "${folder}" NAME)
    if(folder STREQUAL "bin")
      set(id BINDIR)
    else()
      _msi_id(d_ "${folder}" id)
    endif()
    _xml_text("${name}" name)
    string(APPEND xml "<Directory Id=\"${id}\" Name=\"${name}\">\n")
    _msi_folder(${stage} "${folder}" xml refs)
    string(APPEND xml "</Directory>\n")
  endforeach()
  set(${xml_var} "${xml}" PARENT_SCOPE)
  set(${refs_var} "${refs}" PARENT_SCOPE)
endfunction()

# _msi_file_version(FILE OUT): the file version of a Windows program, "a.b.c.d", as its
# version resource says it (cmake/windows_resources.cmake) and Windows Installer reads
# it; empty for a file without one. The resource's fixed part begins with the
# signature 0xFEEF04BD at a 4-byte boundary, and goes on with its own version and the
# file version's high and low 32 bits, each two 16-bit numbers, little-endian.
function(_msi_file_version file out)
  set(${out} "" PARENT_SCOPE)
  file(READ ${file} hex HEX)
  set(from 0)
  while(TRUE)
    string(SUBSTRING "${hex}" ${from} -1 rest)
    string(FIND "${rest}" "bd04effe" at)
    if(at LESS 0)
      return()
    endif()
    math(EXPR at "${from} + ${at}")
    math(EXPR aligned "${at} % 8")
    if(aligned EQUAL 0)
      break()
    endif()
    math(EXPR from "${at} + 1")
  endwhile()
  math(EXPR at "${at} + 16")
  string(SUBSTRING "${hex}" ${at} 16 words)
  set(numbers "")
  foreach(place 4 0 12 8)  # the high word of each 32 bits first
    string(SUBSTRING "${words}" ${place} 4 word)
    string(SUBSTRING "${word}" 2 2 high)
    string(SUBSTRING "${word}" 0 2 low)
    math(EXPR number "0x${high}${low}")
    list(APPEND numbers ${number})
  endforeach()
  list(JOIN numbers "." version)
  set(${out} ${version} PARENT_SCOPE)
endfunction()

# _msi_run(WORKING_DIRECTORY COMMAND...): runs COMMAND, or stops with its messages.
function(_msi_run directory)
  execute_process(COMMAND ${ARGN} WORKING_DIRECTORY ${directory}
    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT status EQUAL 0)
    list(JOIN ARGN " " command)
    message(FATAL_ERROR "${command} failed (${status}):\n${output}")
  endif()
endfunction()

# windows_msi(STAGE VERSION OUTPUT ARCH): makes OUTPUT, the installer of VERSION for
# the architecture ARCH (x86_64 or x86), from the staged tree STAGE, which must hold
# bin/ with the programs of that architecture.
function(windows_msi stage version output arch)
  if(NOT IS_DIRECTORY ${stage}/bin)
    message(FATAL_ERROR "${stage} holds no bin folder")
  endif()
  _msi_architecture(${arch})
  find_program(BATCHKIT_WIXL wixl REQUIRED)
  find_program(BATCHKIT_MSIBUILD msibuild REQUIRED)

  # The product code is new with each version and the same in every build of it; the
  # package code (the summary's revision) follows the version and every byte packed.
  _msi_guid("product ${version}" product_code)
  file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE ${stage} ${stage}/*)
  list(SORT files)
  set(contents "${version}")
  foreach(file IN LISTS files)
    file(SHA256 ${stage}/${file} hash)
    string(APPEND contents "\n${file} ${hash}")
  endforeach()
  _msi_guid("package ${contents}" package_code)

  # The PATH entry's own component, whose Environment row is added after wixl, which
  # has no element for it. Its key is the installation folder, which it creates, and
  # so removes once empty at the end of a removal: wine leaves that folder otherwise.
  _msi_guid("PATH entry" guid)
  set(xml "<Component Id=\"PathEntry\" Guid=\"${guid}\" Win64=\"${msi_win64}\" KeyPath=\"yes\"><CreateFolder/></Component>\n")
  set(refs "<ComponentRef Id=\"PathEntry\"/>\n")
  _msi_folder(${stage} "" xml refs)
  set(wxs ${output}.wxs)
  file(WRITE ${wxs} "<?xml version=\"1.0\" encoding=\"utf-8\"?>
<Wix xmlns=\"http://schemas.microsoft.com/wix/2006/wi\">
<Product Id=\"${product_code}\" Name=\"${msi_product_name}\" Language=\"1033\" Codepage=\"1252\"
  Version=\"${version}\" Manufacturer=\"${BATCHKIT_MANUFACTURER}\" UpgradeCode=\"${msi_upgrade_code}\">
<Package InstallerVersion=\"500\" Compressed=\"yes\" InstallScope=\"perMachine\"
  Description=\"batchkit ${version}\" Manufacturer=\"${BATCHKIT_MANUFACTURER}\"
  Comments=\"${BATCHKIT_COMMENTS}\"/>
<Condition Message=\"${msi_refusal}\">Installed OR ${msi_condition}</Condition>
<Media Id=\"1\" Cabinet=\"batchkit.cab\" EmbedCab=\"yes\"/>
<MajorUpgrade DowngradeErrorMessage=\"A later version of batchkit is already installed.\"/>
<Property Id=\"ARPNOMODIFY\" Value=\"1\"/>
<Property Id=\"ARPCONTACT\" Value=\"${BATCHKIT_MANUFACTURER}\"/>
<Property Id=\"ARPCOMMENTS\" Value=\"${BATCHKIT_COMMENTS}\"/>
<CustomAction Id=\"SetInstallLocation\" Property=\"ARPINSTALLLOCATION\" Value=\"[INSTALLDIR]\"
  Execute=\"immediate\" Impersonate=\"yes\"/>
<CustomAction Id=\"SetHelpLink\" Property=\"ARPHELPLINK\" Value=\"[INSTALLDIR]README-Windows.txt\"
  Execute=\"immediate\" Impersonate=\"yes\"/>
<CustomAction Id=\"SetReadme\" Property=\"ARPREADME\" Value=\"[INSTALLDIR]README-Windows.txt\"
  Execute=\"immediate\" Impersonate=\"yes\"/>
<InstallExecuteSequence>
<Custom Action=\"SetInstallLocation\" After=\"CostFinalize\"/>
<Custom Action=\"SetHelpLink\" After=\"SetInstallLocation\"/>
<Custom Action=\"SetReadme\" After=\"SetHelpLink\"/>
</InstallExecuteSequence>
<Directory Id=\"TARGETDIR\" Name=\"SourceDir\">
<Directory Id=\"${msi_program_files}\">
<Directory Id=\"INSTALLDIR\" Name=\"batchkit\">
${xml}</Directory>
</Directory>
</Directory>
<Feature Id=\"Complete\" Title=\"batchkit\" Level=\"1\">
${refs}</Feature>
</Product>
</Wix>
")
  # With SOURCE_DATE_EPOCH set, the same tree gives the same installer, byte for byte:
  # the cabinet keeps each file's time, which becomes that instant, and wixl stamps the
  # summary with the clock's time, so it runs on a clock stopped there (faketime).
  set(stopped_clock "")
  if(DEFINED ENV{SOURCE_DATE_EPOCH})
    find_program(BATCHKIT_FAKETIME faketime)
    if(NOT BATCHKIT_FAKETIME)
      message(FATAL_ERROR "SOURCE_DATE_EPOCH is set, but faketime (Debian package faketime), "
        "which stamps the installer with it, is not found")
    endif()
    list(TRANSFORM files PREPEND ${stage}/ OUTPUT_VARIABLE paths)
    _msi_run(${stage} touch -d @$ENV{SOURCE_DATE_EPOCH} ${paths})
    string(TIMESTAMP instant "%Y-%m-%d %H:%M:%S" UTC)  # SOURCE_DATE_EPOCH's
    set(stopped_clock ${CMAKE_COMMAND} -E env TZ=UTC ${BATCHKIT_FAKETIME} -f "${instant}")
  endif()

  file(REMOVE ${output})
  _msi_run(${stage} ${stopped_clock} ${BATCHKIT_WIXL} --arch ${msi_wixl_arch} --output ${output} ${wxs})

  # Each program's version, which wixl leaves out, in the File table: Windows Installer
  # then treats the programs as versioned files, and compares versions, not dates, with
  # what is there. Their language is that of their version resource, US English.
  set(file_versions "")
  foreach(file IN LISTS files)
    _msi_file_version(${stage}/${file} file_version)
    if(file_version)
      _msi_id(f_ "${file}" id)
      list(APPEND file_versions -q
        "UPDATE `File` SET `Version` = '${file_version}', `Language` = '1033' WHERE `File` = '${id}'")
    endif()
  endforeach()

  # What wixl cannot say: the summary's revision, the PATH entry, the versions. In the
  # Environment table "=" sets the variable on installation, "-" takes it out on
  # removal, "*" makes it the system's, and the value "[BINDIR];[~]" puts our folder
  # before what is there, which is all that removal takes back. Before rather than
  # after: Windows takes either back, wine only this one, so the test under wine sees
  # PATH as it was; and no Windows command has the name of one of the programs.
  # msibuild takes -s only on its own; it is called directly, as its arguments hold
  # semicolons, which _msi_run's ARGN would split.
  execute_process(COMMAND ${BATCHKIT_MSIBUILD} ${output}
    -s "batchkit ${version}" ${BATCHKIT_MANUFACTURER} "${msi_template}" "{${package_code}}"
    RESULT_VARIABLE status OUTPUT_VARIABLE messages ERROR_VARIABLE messages)
  if(status EQUAL 0)
    execute_process(COMMAND ${BATCHKIT_MSIBUILD} ${output}
      -q "CREATE TABLE `Environment` (`Environment` CHAR(72) NOT NULL, `Name` CHAR(255) NOT NULL LOCALIZABLE, `Value` CHAR(255) LOCALIZABLE, `Component_` CHAR(72) NOT NULL PRIMARY KEY `Environment`)"
      -q "INSERT INTO `Environment` (`Environment`, `Name`, `Value`, `Component_`) VALUES ('PATH', '=-*PATH', '[BINDIR];[~]', 'PathEntry')"
      -q "INSERT INTO `InstallExecuteSequence` (`Action`, `Sequence`) VALUES ('RemoveEnvironmentStrings', 3300)"
      -q "INSERT INTO `InstallExecuteSequence` (`Action`, `Sequence`) VALUES ('WriteEnvironmentStrings', 5200)"
      ${file_versions}
      RESULT_VARIABLE status OUTPUT_VARIABLE messages ERROR_VARIABLE messages)
  endif()
  if(NOT status EQUAL 0)
    file(REMOVE ${output})
    message(FATAL_ERROR "msibuild ${output} failed (${status}):\n${messages}")
  endif()
  file(REMOVE ${wxs})
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  if(WIXL)
    set(BATCHKIT_WIXL ${WIXL})
  endif()
  if(MSIBUILD)
    set(BATCHKIT_MSIBUILD ${MSIBUILD})
  endif()
  if(NOT ARCH)
    set(ARCH x86_64)
  endif()
  windows_msi(${STAGE} ${VERSION} ${OUTPUT} ${ARCH})
elseif(CPACK_GENERATOR STREQUAL "ZIP")
  # After CPack made the ZIP: its staged tree is still in CPACK_TEMPORARY_DIRECTORY.
  set(BATCHKIT_WIXL ${CPACK_BATCHKIT_WIXL})
  set(BATCHKIT_MSIBUILD ${CPACK_BATCHKIT_MSIBUILD})
  set(msi ${CPACK_PACKAGE_DIRECTORY}/${CPACK_PACKAGE_FILE_NAME}.msi)
  windows_msi(${CPACK_TEMPORARY_DIRECTORY} ${CPACK_PACKAGE_VERSION} ${msi} ${CPACK_BATCHKIT_WINDOWS_ARCH})
  message(STATUS "Package: ${msi} generated.")
endif()
