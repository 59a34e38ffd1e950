# The commands a developer needs on a fresh Debian machine.
#   make run      - install what is missing, build, make a new database if none, start the program
#   make test     - install what is missing, build, run the tests
#   make package  - build the Debian package for traders: $(BUILD)/quvo_<version>_amd64.deb
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: deps configure build run test package bench bench-server soak fuzz asan format clean

deps:
	bash scripts/install-deps.sh

configure: deps
	cmake -S . -B $(BUILD)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

run: build
	@if [ ! -f $(BUILD)/vidOzer.mdb ]; then $(BUILD)/quvo-newdb $(BUILD)/vidOzer.mdb; fi
	cd $(BUILD) && ./quvo

test: build
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

package: build
	cd $(BUILD) && cpack --config CPackConfig.cmake

bench: build
	cd $(BUILD) && ./bench/quvo_bench

# Several workstations on a PostgreSQL server over the ten-year data (the first
# run moves the data onto a cluster kept in /tmp: minutes).
bench-server: build
	cd $(BUILD) && ./bench/quvo_bench_server

# Before a release: the kill test with many more kills (minutes; KILLS=… to change).
KILLS ?= 3000
soak: build
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen QUVO_KILLS=$(KILLS) ./tests/test_reliability killedInTheMiddle

# libFuzzer targets under AddressSanitizer and UBSan, each run for FUZZ_SECONDS.
FUZZ_SECONDS ?= 120
fuzz:
	bash scripts/install-deps.sh --fuzz
	CC=clang CXX=clang++ cmake -S . -B $(BUILD)-fuzz -DQUVO_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD)-fuzz -j $(JOBS) --target fuzz_targets
	bash scripts/run-fuzzers.sh $(BUILD)-fuzz $(FUZZ_SECONDS)

# The whole test suite under AddressSanitizer and UBSan.
asan: deps
	cmake -S . -B $(BUILD)-asan -DQUVO_ASAN=ON -DCMAKE_BUILD_TYPE=Debug
	cmake --build $(BUILD)-asan -j $(JOBS)
	cd $(BUILD)-asan && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

format: configure
	cmake --build $(BUILD) --target format

clean:
	rm -rf $(BUILD)
