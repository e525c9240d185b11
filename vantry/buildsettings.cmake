# The settings a build is made for, checked, and written into the source that
# compiles them in. vantry/CMakeLists.txt includes this file; run as a script
# it writes the same source for other settings:
#   cmake -DVANTRY_SERVICE_URL=<url> [-DVANTRY_EXTRA_CA_FILE=<pem>] -DOUTPUT=<file.cpp>
#         -P buildsettings.cmake
# A refused setting stops with one line that names it. (The message begins
# with a blank because CMake would wrap it otherwise.)

set(VANTRY_BUILD_CONFIG_TEMPLATE "${CMAKE_CURRENT_LIST_DIR}/buildconfigdata.cpp.in")

# Four numbers from 0 to 255, without leading zeros.
function(_vantry_is_ipv4 text result_var)
    set(octet "(25[0-5]|2[0-4][0-9]|1[0-9][0-9]|[1-9][0-9]|[0-9])")
    if(text MATCHES "^${octet}\\.${octet}\\.${octet}\\.${octet}$")
        set(${result_var} TRUE PARENT_SCOPE)
    else()
        set(${result_var} FALSE PARENT_SCOPE)
    endif()
endfunction()

function(_vantry_is_ipv6 text result_var)
    set(${result_var} FALSE PARENT_SCOPE)
    # A dotted IPv4 address may stand for the last two groups.
    set(groups_wanted 8)
    if(text MATCHES "^(.*:)([0-9]+\\.[0-9.]*)$")
        set(text "${CMAKE_MATCH_1}")
        _vantry_is_ipv4("${CMAKE_MATCH_2}" ipv4)
        if(NOT ipv4)
            return()
        endif()
        if(NOT text MATCHES "::$")
            string(REGEX REPLACE ":$" "" text "${text}")
        endif()
        set(groups_wanted 6)
    endif()
    # One "::" at most, which stands for one group of zeros or more; a
    # single colon only between groups.
    string(FIND "${text}" "::" gap)
    string(FIND "${text}" "::" last_gap REVERSE)
    if(NOT gap EQUAL last_gap OR text MATCHES ":::|^:[^:]|[^:]:$")
        return()
    endif()
    string(REPLACE "::" ":" groups "${text}")
    string(REGEX REPLACE "^:|:$" "" groups "${groups}")
    set(hex4 "[0-9A-Fa-f][0-9A-Fa-f]?[0-9A-Fa-f]?[0-9A-Fa-f]?")
    if(NOT groups MATCHES "^(${hex4}(:${hex4})*)?$")
        return()
    endif()
    string(REGEX MATCHALL "[0-9A-Fa-f]+" groups "${groups}")
    list(LENGTH groups count)
    if((gap EQUAL -1 AND count EQUAL groups_wanted) OR (gap GREATER -1 AND count LESS groups_wanted))
        set(${result_var} TRUE PARENT_SCOPE)
    endif()
endfunction()

# https:// and a host (a name, an IPv4 address or a bracketed IPv6 address),
# with an optional :port and nothing after it: every request path is appended
# to it, and the password goes to it.
function(vantry_check_service_url url)
    set(label "[A-Za-z0-9]([A-Za-z0-9-]*[A-Za-z0-9])?")
    set(valid FALSE)
    if(url MATCHES "^https://(\\[([^]]*)\\]|[^]:[/?#@]*)(:([1-9][0-9]*))?$")
        set(host "${CMAKE_MATCH_1}")
        set(ipv6 "${CMAKE_MATCH_2}")
        set(port "${CMAKE_MATCH_4}")
        if(host MATCHES "^\\[")
            _vantry_is_ipv6("${ipv6}" valid)
        elseif(host MATCHES "^[0-9.]+$")
            # Digits and dots only are an address, never a name.
            _vantry_is_ipv4("${host}" valid)
        elseif(host MATCHES "^${label}(\\.${label})*$")
            set(valid TRUE)
        endif()
        string(LENGTH "${port}" port_length)
        if(port_length GREATER 5 OR port GREATER 65535)
            set(valid FALSE)
        endif()
    endif()
    if(NOT valid)
        message(FATAL_ERROR " VANTRY_SERVICE_URL must be https:// and a host, with an optional"
                            " :port and nothing after it (no user, path, query or trailing"
                            " slash), not \"${url}\"")
    endif()
endfunction()

# The text of a PEM file that holds at least one certificate. Whether each
# certificate parses is left to the program; this catches the wrong file.
function(vantry_read_extra_ca file result_var)
    if(NOT EXISTS "${file}" OR IS_DIRECTORY "${file}")
        message(FATAL_ERROR " VANTRY_EXTRA_CA_FILE: no such file: ${file}")
    endif()
    file(READ "${file}" pem)
    if(NOT pem MATCHES "-----BEGIN CERTIFICATE-----[A-Za-z0-9+/=\r\n\t ]+-----END CERTIFICATE-----")
        message(FATAL_ERROR " VANTRY_EXTRA_CA_FILE holds no PEM certificate (no -----BEGIN"
                            " CERTIFICATE----- ... -----END CERTIFICATE----- block): ${file}")
    endif()
    set(${result_var} "${pem}" PARENT_SCOPE)
endfunction()

# Checks the settings and writes them into output.
function(vantry_write_build_config output url ca_file)
    vantry_check_service_url("${url}")
    set(VANTRY_SERVICE_URL "${url}")
    set(VANTRY_EXTRA_CA_PEM "")
    if(NOT ca_file STREQUAL "")
        vantry_read_extra_ca("${ca_file}" VANTRY_EXTRA_CA_PEM)
    endif()
    configure_file("${VANTRY_BUILD_CONFIG_TEMPLATE}" "${output}" @ONLY)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
    if(NOT OUTPUT)
        message(FATAL_ERROR " buildsettings.cmake needs -DOUTPUT=<file.cpp>")
    endif()
    vantry_write_build_config("${OUTPUT}" "${VANTRY_SERVICE_URL}" "${VANTRY_EXTRA_CA_FILE}")
endif()
