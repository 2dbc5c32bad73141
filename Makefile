# The two commands of the README: `make run` builds and starts the program, `make test` builds
# and runs every test. Both first install what the machine lacks. Beside them: `make check` for
# the quick tests, `make install` and `make package` for installing it.
BUILD ?= build/release
PREFIX ?= /usr/local

.PHONY: run test check build install package deps test-deps

# What building and running need; the tests add their own set.
deps:
	@bash scripts/install-deps.sh

test-deps:
	@bash scripts/install-deps.sh tests

$(BUILD)/build.ninja: CMakeLists.txt
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKALVINOR_BENCH=OFF >/dev/null

build: deps $(BUILD)/build.ninja
	@cmake --build $(BUILD) --target kalvinor

run: build
	@$(BUILD)/kalvinor

test: test-deps
	@bash scripts/run-tests.sh

# The unit and pseudo-terminal tests of the release build: a minute or so.
check: test-deps $(BUILD)/build.ninja
	@cmake --build $(BUILD)
	@cd $(BUILD) && ctest -L 'unit|terminal' -j "$$(nproc)" --output-on-failure

install: build
	@cmake --install $(BUILD) --prefix "$(PREFIX)"

# The Debian package, checked by lintian, in build/package/.
package: deps
	@bash scripts/make-package.sh
