# `make` builds the tools into build/bin and assembles the examples;
# `make test` builds with sanitizers and runs every test.
BUILD     := build
TESTBUILD := build/test
JOBS      ?= $(shell nproc 2>/dev/null || echo 2)

PREFIX    ?= /usr/local

.PHONY: all tools examples test deps test-deps install clean

all: tools examples

deps:
	@sh tools/deps.sh build

test-deps:
	@sh tools/deps.sh test

tools: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DWRIGHT_TESTS=OFF
	cmake --build $(BUILD) -j $(JOBS)

examples: tools
	@sh tools/build-examples.sh $(BUILD)/bin

test: test-deps
	cmake -S . -B $(TESTBUILD) -DCMAKE_BUILD_TYPE=Debug -DWRIGHT_SANITIZE=ON -DWRIGHT_TESTS=ON
	cmake --build $(TESTBUILD) -j $(JOBS)
	cd $(TESTBUILD) && ctest --output-on-failure -j $(JOBS)

# The programs find the run-time library in PREFIX/share/wright/pce, beside their bin/.
install: tools
	cmake --install $(BUILD) --prefix $(PREFIX)

clean:
	rm -rf $(BUILD)
