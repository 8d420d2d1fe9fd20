# Copies a text file with its line ends made CR LF, for the Windows ZIP:
#   cmake -DINPUT=... -DOUTPUT=... -P crlf.cmake
file(READ "${INPUT}" text)
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE "${OUTPUT}" "${text}")
