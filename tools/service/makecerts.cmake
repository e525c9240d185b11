# Makes the certificates the local test service presents: a CA, a server
# certificate it signs for localhost and 127.0.0.1, and three that a client
# must refuse (self-signed, expired, issued for another host).
# Run as: cmake -DOPENSSL=<openssl> -DOUT_DIR=<dir> -P makecerts.cmake

if(NOT OPENSSL OR NOT OUT_DIR)
    message(FATAL_ERROR "makecerts.cmake needs -DOPENSSL=... and -DOUT_DIR=...")
endif()

file(REMOVE_RECURSE "${OUT_DIR}")
file(MAKE_DIRECTORY "${OUT_DIR}/issued")
file(WRITE "${OUT_DIR}/index.txt" "")
file(WRITE "${OUT_DIR}/serial" "1000\n")

set(leaf_extensions "\
basicConstraints = critical, CA:FALSE
keyUsage = critical, digitalSignature, keyEncipherment
extendedKeyUsage = serverAuth
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid
")
file(WRITE "${OUT_DIR}/openssl.cnf" "\
[req]
distinguished_name = req_dn
prompt = no

[req_dn]

[ca]
default_ca = test_ca

[test_ca]
database = index.txt
serial = serial
new_certs_dir = issued
default_md = sha256
policy = any_name
unique_subject = no
copy_extensions = none

[any_name]
commonName = supplied

[ca_ext]
basicConstraints = critical, CA:TRUE
keyUsage = critical, keyCertSign, cRLSign
subjectKeyIdentifier = hash

[server_ext]
${leaf_extensions}subjectAltName = DNS:localhost, IP:127.0.0.1

[otherhost_ext]
${leaf_extensions}subjectAltName = DNS:other.invalid
")

function(run_openssl)
    execute_process(COMMAND "${OPENSSL}" ${ARGN}
        WORKING_DIRECTORY "${OUT_DIR}"
        RESULT_VARIABLE result
        OUTPUT_VARIABLE output
        ERROR_VARIABLE output)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "openssl ${ARGN} failed:\n${output}")
    endif()
endfunction()

set(config -config openssl.cnf)

run_openssl(req ${config} -x509 -newkey rsa:2048 -nodes -sha256 -days 3650
    -subj "/CN=Vantry Test CA" -extensions ca_ext -keyout ca.key -out ca.pem)

run_openssl(req ${config} -x509 -newkey rsa:2048 -nodes -sha256 -days 3650
    -subj "/CN=localhost" -extensions server_ext -keyout selfsigned.key -out selfsigned.pem)

function(make_request name host)
    run_openssl(req ${config} -new -newkey rsa:2048 -nodes -subj "/CN=${host}"
        -keyout ${name}.key -out ${name}.csr)
endfunction()
make_request(server localhost)
make_request(otherhost other.invalid)
make_request(expired localhost)

run_openssl(x509 -req -in server.csr -CA ca.pem -CAkey ca.key -set_serial 0x2001 -sha256
    -days 3650 -extfile openssl.cnf -extensions server_ext -out server.pem)
run_openssl(x509 -req -in otherhost.csr -CA ca.pem -CAkey ca.key -set_serial 0x2002 -sha256
    -days 3650 -extfile openssl.cnf -extensions otherhost_ext -out otherhost.pem)
# x509 in OpenSSL 3.0 cannot back-date; "ca" takes explicit dates.
run_openssl(ca ${config} -batch -notext -keyfile ca.key -cert ca.pem -in expired.csr
    -startdate 20200101000000Z -enddate 20200201000000Z -extensions server_ext -out expired.pem)
