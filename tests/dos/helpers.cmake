# Included by the DOS cross build when it builds for the tests (ZEF_TESTS):
# RUN.COM, which starts a program with its output and error sent to files and
# records its exit status, as the DOS shell cannot.
zef_program(dos_run test/RUN ${CMAKE_CURRENT_LIST_DIR}/run.cpp)
