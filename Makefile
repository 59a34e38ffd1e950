# The two commands a trader or a developer needs on a fresh Debian machine.
#   make run   - install what is missing, build, make a new database if none, start the program
#   make test  - install what is missing, build, run the tests
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: deps configure build run test bench format clean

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

bench: build
	cd $(BUILD) && ./bench/quvo_bench

format: configure
	cmake --build $(BUILD) --target format

clean:
	rm -rf $(BUILD)
